#pragma once

// The KORVA.XML columns the programs, the korva tool and the tests read and write, by what they hold
// (KorvaConfig::decoded(KorvaField::ErpServer) reads CAMPO_01).
namespace KorvaField {
constexpr int ErpServer = 1; // "localhost": the database file is opened directly
constexpr int ErpEngine = 3; // the engine code BD (db/Engine.h)
constexpr int ErpDatabase = 5;
constexpr int ErpDriverLib = 6; // LIBNAME_GST
constexpr int ErpVendorLib = 7;
constexpr int ErpAdminUser = 8; // Oracle's administrator; Quentara's ERP user
constexpr int ErpAdminPassword = 9;
constexpr int ErpUser = 13; // the integrator's ERP user
constexpr int ErpPassword = 14;
constexpr int StatusCli = 19; // automatic registration of customers (1 on)
constexpr int CrPadrao = 20;  // default credit limit, decimal comma
constexpr int CodStPdv = 21;  // status of automatically registered customers
constexpr int PosServer = 44;
constexpr int PosDatabase = 45;
constexpr int PosEngine = 46; // 0 MySQL, 1 Firebird, 2 SQL Server, 3 Oracle
constexpr int PosUser = 47;
constexpr int PosPassword = 48;
constexpr int Pos2Server = 60; // Quentara's second point-of-sale connection
constexpr int Pos2Database = 61;
constexpr int Pos2User = 63;
constexpr int Pos2Password = 64;
constexpr int PosPort = 77; // empty: 3306
} // namespace KorvaField
