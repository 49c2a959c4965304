#pragma once

// ERP engine code BD, as stored in KORVA.XML (CAMPO_03).
namespace Engine {
constexpr int FirebirdA = 0;
constexpr int FirebirdB = 1;
constexpr int SqlServer = 2;
constexpr int Oracle = 3;
inline bool isFirebird(int bd) {
    return bd == FirebirdA || bd == FirebirdB;
}
} // namespace Engine
