#pragma once

#include <QString>

// Addresses of the club service. The fixed ones are paths that ApiClient appends
// to the service base URL; the builders with an id give the full address (base
// URL, "/api", the piece and the id in decimal), which ApiClient sends unchanged.
namespace ApiConstants {

// Accounts and club profile
inline constexpr char login[] = "/api/login";
inline constexpr char logout[] = "/api/logout";
inline constexpr char forgotPassword[] = "/api/forgot-password";
inline constexpr char accountExists[] = "/api/account-exists";
inline constexpr char userData[] = "/api/user-data";
inline constexpr char updateClub[] = "/api/update-club";
inline constexpr char updatePassword[] = "/api/update-password";
inline constexpr char updatePin[] = "/api/update-pin";
inline constexpr char sessions[] = "/api/sessions";
inline constexpr char latestUpdate[] = "/api/updates/latest";

// Club records
inline constexpr char tables[] = "/api/tables";
inline constexpr char pricelists[] = "/api/pricelists";
inline constexpr char products[] = "/api/products";
inline constexpr char allExpenses[] = "/api/allexpenses";
inline constexpr char expenses[] = "/api/expenses";
inline constexpr char allMembers[] = "/api/allmembers";
inline constexpr char createMember[] = "/api/memcreate";
inline constexpr char allGames[] = "/api/all";

QString sessionById(qint64 id); // …/api/sessions/{id}
QString tableById(qint64 id); // …/api/tables/{id}
QString pricelistById(qint64 id); // …/api/pricelists/{id}
QString productById(qint64 id); // …/api/products/{id}
QString expenseById(qint64 id); // …/api/updateexpenses/{id}
QString deleteExpenseById(qint64 id); // …/api/deleteexpenses/{id}
QString tableHistory(qint64 tableId); // …/api/table-history/{id}
QString endGame(qint64 tableId); // …/api/gameend/{id}
QString deleteGame(qint64 serverId); // …/api/delete/{id}
QString updateMemberById(qint64 id); // …/api/updatemem/{id}
QString deleteMemberById(qint64 id); // …/api/deletemember/{id}
QString memberById(qint64 id); // …/api/singlemember/{id}
QString memberPaymentById(qint64 id); // …/api/paymentmem/{id}
QString memberChangesById(qint64 id); // …/api/members/{id}/changes
inline constexpr char settle[] = "/api/settle";

// Where the club's logo files are served: the base URL, "/storage", "/", the path.
QString storageUrl(const QString &relativePath);

} // namespace ApiConstants
