#pragma once

// Empties the program's shared database objects and texts, as before start-up.
void ResetSharedObjects();
