#pragma once

// For the life of the object, the process runs in the locale de_DE.UTF-8, whose decimal point
// is ',' (scripts/setup --tests makes it), as for a user whose language writes numbers so; the
// locale before it comes back at the end, whatever the test did meanwhile.

#include <string>

class DecimalCommaLocale
{
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // False when the locale is not installed, or has another decimal point.
    bool active() const;

private:
    std::string m_previous;
    bool m_active = false;
};
