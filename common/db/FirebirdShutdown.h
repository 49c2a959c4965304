#pragma once

// Shuts the Firebird client (and an embedded engine) down in an orderly way before the process exits.
// Left to its own exit handlers, the embedded engine of a process that ran for a while can spin at exit
// instead of ending. Harmless when the client library was never loaded.
void shutdownFirebirdClient();

// While the program handles SIGTERM/SIGINT itself (ClosingSignals), the Firebird client must not shut its
// connections down on those signals: its handler, installed at the first attach, would otherwise close
// them under a running statement before the program's own closing sequence could use them. Registers,
// once per process, a shutdown callback that declines a shutdown caused by a signal. Returns false when
// the client library or its entry point is missing.
bool declineFirebirdShutdownOnSignals();
