#pragma once

// Process and machine helpers of the integrator: date-text check, working-set trimming and the
// identity this copy registers for its stores.

#include <QString>

// True when S is a whole date in the user's short-date format (dd/MM/yyyy in Brazil; a single
// digit day or month is accepted, surrounding blanks are ignored). Never throws.
bool tbStrIsDate(const QString& S);

// Hands freed memory back to the system and, on the application's thread, lets pending events run; on any
// other thread the events stay queued. Failures are ignored: this is housekeeping between runs, never a
// reason to stop one.
void ProcessoLimpaMemoria();

// The machine's name, at most 255 characters; empty when the system does not tell.
QString GetComputerNameFunc();

// The logged-on user's name, at most 50 characters; empty when it cannot be found.
QString GetNetUserName();

// The first IPv4 address the host name resolves to, as "a.b.c.d"; empty on any failure.
QString GetIP();

// This machine's IPv4 address on the network that reaches the given server (a host name or address,
// optionally followed by "/port" as in a Firebird server string), as "a.b.c.d": the source address the
// system picks for that route, which tells machines apart where the host name resolves to a loopback
// address. For a server on this machine (or one that cannot be resolved), the address of the default
// route; GetIP when there is no network at all.
QString GetIPRumoA(const QString& servidor);

// Clears a pointer or handle held by the caller (the object itself is not freed).
template <typename T> void AtribuiValorNil(T*& ref) {
    ref = nullptr;
}
