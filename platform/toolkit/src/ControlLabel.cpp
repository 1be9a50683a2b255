/*
 * Two rules apply in turn: a label directly before the control in the list wins wherever it lies,
 * and only without one does geometry decide, in a pass over all the controls that keeps the label
 * reaching furthest right.
 */
#include "ControlLabel.h"

#include <QLabel>

namespace {

// The label's middle lies within the control's height, and the label ends where it begins.
bool labelsFromTheLeft(const QWidget& label, const QWidget& control)
{
    // Both rectangles are relative to the parent widget, so label and control must be siblings.
    const QRect text = label.geometry();
    const QRect field = control.geometry();
    return text.center().y() >= field.top() && text.center().y() <= field.bottom() &&
           text.right() < field.left();
}

} // namespace

QLabel* LabelOf(const QList<QWidget*>& controls, qsizetype index)
{
    if (index > 0) {
        if (auto* previous = qobject_cast<QLabel*>(controls[index - 1]))
            return previous;
    }
    const QWidget& control = *controls[index];
    QLabel* nearest = nullptr;
    for (QWidget* candidate : controls) {
        auto* label = qobject_cast<QLabel*>(candidate);
        if (label && labelsFromTheLeft(*label, control) &&
            (!nearest || label->geometry().right() > nearest->geometry().right()))
            nearest = label;
    }
    return nearest;
}
