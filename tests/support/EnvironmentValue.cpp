#include "EnvironmentValue.h"

#include <utility>

#include <QtGlobal>

EnvironmentValue::EnvironmentValue(QByteArray name, const QByteArray& value)
    : m_name(std::move(name))
{
    if (qEnvironmentVariableIsSet(m_name.constData()))
        m_before = qgetenv(m_name.constData());
    qputenv(m_name.constData(), value);
}

EnvironmentValue::~EnvironmentValue()
{
    if (m_before)
        qputenv(m_name.constData(), *m_before);
    else
        qunsetenv(m_name.constData());
}
