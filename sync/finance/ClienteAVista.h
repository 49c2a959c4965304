#pragma once

class SyncContext;

// The company's cash customer, read once at start-up.
namespace ClienteAVista {
// The ERP code of the cash customer from the company rule, 0 when none (or on error, recorded).
int RetornaCliAVista(SyncContext& ctx);
// Fills ctx.CliCliAvista; when the customer is missing the status line says so. Start-up goes on.
void abreCliCliAvista(SyncContext& ctx);
} // namespace ClienteAVista
