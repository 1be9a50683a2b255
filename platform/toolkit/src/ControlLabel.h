#pragma once

// Which static text names a control for a screen reader.

#include <QList>

class QLabel;
class QWidget;

// Of a dialog's controls in template order, the label of the one at index: the label just
// before it, or else the nearest label on its left on the same line; null when none is.
QLabel* LabelOf(const QList<QWidget*>& controls, qsizetype index);
