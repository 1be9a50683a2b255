#pragma once

// Why there is no connection, for the failure lines of the statements that find none: start-up
// keeps here the cause of a connection step that failed, since the connection is made once.

#include <string>

// Start-up's cause, in words; empty for a connection step that succeeded.
void KeepConnectionFailure(const std::string& cause);

// That there is no connection, and why.
std::string NoConnectionCause();
