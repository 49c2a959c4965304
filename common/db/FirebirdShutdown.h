#pragma once

// Shuts the Firebird client (and an embedded engine) down in an orderly way before the process exits.
// Left to its own exit handlers, the embedded engine of a process that ran for a while can spin at exit
// instead of ending. Harmless when the client library was never loaded.
void shutdownFirebirdClient();
