#pragma once

// An environment variable set to a value for as long as the object lives, and then as it was:
// back to its old value, or unset again.

#include <optional>

#include <QByteArray>

class EnvironmentValue
{
public:
    EnvironmentValue(QByteArray name, const QByteArray& value);
    ~EnvironmentValue();
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_before;
};
