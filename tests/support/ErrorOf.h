#pragma once

// The HRESULT of the _com_error that the action throws; S_OK when it throws none.

#include <functional>

#include "WinTypes.h"

HRESULT ErrorOf(const std::function<void()>& action);
