#pragma once

// The boxes a test saw, each as one line that a test compares with one written out:
// caption | text | icon | buttons.

#include <vector>

#include <QStringList>

#include "MessageBox.h"

QString BoxLine(const MessageBoxCall& call);
QStringList BoxLines(const std::vector<MessageBoxCall>& calls);
