#pragma once

// What more than one window, or a window and start-up, says to the user, word for word.

namespace Text {

constexpr const char* kSucceeded = "操作成功";
// The prompt after an insert, with its full stop.
constexpr const char* kSucceededPrompt = "操作成功.";
constexpr const char* kFailed = "操作失败";
constexpr const char* kIncomplete = "信息不完整";
constexpr const char* kSelectOne = "请选择一条信息";
constexpr const char* kConfirmModify = "确实要修改数据吗?";
constexpr const char* kConfirmDelete = "确实要删除数据吗?";
constexpr const char* kLoadFailed = "数据加载失败";
// Start-up's and the connection test's word for a failure that is not the database component's,
// and what a failed handler shows.
constexpr const char* kSystemError = "SYS Error";

} // namespace Text
