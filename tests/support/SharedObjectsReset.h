#pragma once

// Empties the program's shared database objects and texts, and forgets why start-up found no
// connection, as before start-up.
void ResetSharedObjects();
