#pragma once

// The program's log categories: one for each area whose failures leave a line on the standard
// error stream (FailureReport.h). The logging rules name them to switch an area's lines off.

#include "FailureReport.h"

namespace Log {

constexpr LogCategory kStartup{"quillory.startup"};
constexpr LogCategory kArticles{"quillory.articles"};
constexpr LogCategory kCategories{"quillory.categories"};
constexpr LogCategory kSettings{"quillory.settings"};
// An exception that left a handler and was stopped under it.
constexpr LogCategory kHandlers{"quillory.handlers"};

} // namespace Log
