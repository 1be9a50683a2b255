/*
 * Saves the C locale's name, switches to one with a decimal comma, and restores the saved one on
 * destruction.
 */
#include "DecimalCommaLocale.h"

#include <clocale>
#include <cstring>

// The name is copied, since a later setlocale call may overwrite the returned buffer.
DecimalCommaLocale::DecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
{
    m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
               std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

DecimalCommaLocale::~DecimalCommaLocale()
{
    std::setlocale(LC_ALL, m_previous.c_str());
}

bool DecimalCommaLocale::active() const
{
    return m_active;
}
