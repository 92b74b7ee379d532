#pragma once

// The fixed identities of the module's servers: the DCOM application server
// (class id and program id) and the .NET server that the identity exports
// report. Plain C++: the export layer returns these very arrays.

inline constexpr char16_t kServerGUID[] = u"{5CD47C8C-FB6B-4F58-9498-BC0B13494370}";
inline constexpr char16_t kServerName[] = u"VZelvano.VZelvanoDmr";
inline constexpr char16_t kServerGUIDNet[] = u"{099CD934-8515-4791-A87E-728A2C37B617}";
inline constexpr char16_t kServerNameNet[] = u"VZelvanoBD.VZelvano";
inline constexpr char16_t kPublicKeyToken[] = u"7d30a9e5f21c84b0";
