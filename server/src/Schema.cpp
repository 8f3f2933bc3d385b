#include "Schema.h"

#include <QStringList>

namespace schema {

namespace {

const QString kNotNull = QStringLiteral("NOT NULL");
const QString kClub = QStringLiteral("NOT NULL REFERENCES accounts(id) ON DELETE CASCADE");

Column id()
{
    return {QStringLiteral("id"), Type::Id, {}};
}
Column club()
{
    return {QStringLiteral("club_id"), Type::Integer, kClub};
}
Column text(const char *name, const QString &constraints = kNotNull, int since = 1)
{
    return {QString::fromLatin1(name), Type::Text, constraints, since};
}
Column integer(const char *name, const QString &constraints = kNotNull)
{
    return {QString::fromLatin1(name), Type::Integer, constraints};
}
Column real(const char *name, const QString &constraints = kNotNull)
{
    return {QString::fromLatin1(name), Type::Real, constraints};
}
Column stamps(const char *name)
{
    return text(name);
}
// Version 3: the key of a create that may be sent twice.
Column idempotencyKey()
{
    return text("idempotency_key", {}, 3);
}
// Version 4: the club's change number of the record's last write (see ChangeLog.h). Rows
// written before changes were counted keep 0 and are told apart by their id.
Column changeSeq()
{
    return {QStringLiteral("change_seq"), Type::Integer, QStringLiteral("NOT NULL DEFAULT 0"), 4};
}

QList<Table> build()
{
    return {
        {QStringLiteral("accounts"),
         {id(),
          text("email"),
          // The address in lower case: e-mail is compared without regard to case on both databases.
          text("email_key", QStringLiteral("NOT NULL UNIQUE")),
          text("username"),
          text("phone", QStringLiteral("NOT NULL DEFAULT ''")),
          text("role", QStringLiteral("NOT NULL DEFAULT 'owner'")),
          text("status", QStringLiteral("NOT NULL DEFAULT 'active'")),
          text("password_hash"),
          text("pin_box", {}),
          // Version 2: PINs kept as hashes.
          text("pin_hash", {}, 2),
          // Version 6: how many digits the PIN has, so a counter asks for that many.
          {QStringLiteral("pin_digits"), Type::Integer, {}, 6},
          text("club_name"),
          text("club_address", QStringLiteral("NOT NULL DEFAULT ''")),
          text("logo_path", {}),
          stamps("created_at"),
          stamps("updated_at")}},
        {QStringLiteral("tokens"),
         {id(),
          integer("account_id", QStringLiteral("NOT NULL REFERENCES accounts(id) ON DELETE CASCADE")),
          text("token_hash", QStringLiteral("NOT NULL UNIQUE")),
          stamps("created_at"),
          integer("expires_at"),
          // Version 6: when the token was last presented (seconds since the epoch, written at most
          // every few minutes), for the idle expiry, and the address it was issued to.
          {QStringLiteral("last_used"), Type::Integer, QStringLiteral("NOT NULL DEFAULT 0"), 6},
          text("client", {}, 6)}},
        {QStringLiteral("password_resets"),
         {id(), integer("account_id", QStringLiteral("NOT NULL REFERENCES accounts(id) ON DELETE CASCADE")),
          text("token_hash", QStringLiteral("NOT NULL UNIQUE")), integer("expires_at"),
          integer("used", QStringLiteral("NOT NULL DEFAULT 0"))}},
        {QStringLiteral("tables"),
         {id(), club(), text("table_name"), integer("default_minutes", {}), stamps("created_at"), stamps("updated_at"),
          idempotencyKey(), changeSeq()}},
        {QStringLiteral("pricelists"),
         {id(), club(), text("game_type"), real("cost"), text("rate_type"), stamps("created_at"), stamps("updated_at"),
          idempotencyKey(), changeSeq()}},
        {QStringLiteral("products"),
         {id(), club(), text("name"), real("cost"), text("category"), integer("quantity"), stamps("created_at"),
          stamps("updated_at"), idempotencyKey(), changeSeq()}},
        {QStringLiteral("expenses"),
         {id(), club(), text("name"), real("cost"), text("date"), stamps("created_at"), stamps("updated_at"),
          idempotencyKey(), changeSeq()}},
        {QStringLiteral("members"),
         {id(), club(), text("name"), text("number", {}), real("current_balance", QStringLiteral("NOT NULL DEFAULT 0")),
          stamps("created_at"), stamps("updated_at"), idempotencyKey(), changeSeq()}},
        {QStringLiteral("member_ledger"),
         {id(), integer("member_id", QStringLiteral("NOT NULL REFERENCES members(id) ON DELETE CASCADE")), club(),
          text("date"), text("type"), real("amount"), text("description"), real("balance_after"), idempotencyKey()}},
        {QStringLiteral("games"),
         {id(), club(), integer("table_id"), text("start_time"), text("end_time", {}),
          real("game_total", QStringLiteral("NOT NULL DEFAULT 0")),
          real("price_per_minute", QStringLiteral("NOT NULL DEFAULT 0")),
          text("products", QStringLiteral("NOT NULL DEFAULT '[]'")),
          text("member_ids", QStringLiteral("NOT NULL DEFAULT '[]'")), text("game_type"),
          text("player_mode", QStringLiteral("NOT NULL DEFAULT ''")),
          text("status", QStringLiteral("NOT NULL DEFAULT 'unpaid'")), text("payment_mode", {}),
          integer("ticket_id", {}), stamps("created_at"), stamps("updated_at"), idempotencyKey(), changeSeq(),
          // Version 6: 'service' when the game names its table, members and canteen products by
          // the service's ids; NULL for an older counter's game, which names them by its own.
          text("refs", {}, 6),
          // Version 9: the name of the counter that started the game (NULL when it said none).
          text("counter_name", {}, 9)}},
        // Version 4, the change log. One row per club: the last change number given out.
        {QStringLiteral("change_counters"),
         {{QStringLiteral("club_id"), Type::Integer,
           QStringLiteral("NOT NULL PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE"), 4},
          {QStringLiteral("value"), Type::Integer, kNotNull, 4},
          // Version 5: deletion marks up to this change number have been pruned.
          {QStringLiteral("pruned"), Type::Integer, QStringLiteral("NOT NULL DEFAULT 0"), 5}}},
        // Records removed from a club, so that a device that had them learns of it.
        {QStringLiteral("deletion_marks"),
         {{QStringLiteral("club_id"), Type::Integer, kClub, 4},
          {QStringLiteral("entity"), Type::Text, kNotNull, 4},
          {QStringLiteral("record_id"), Type::Integer, kNotNull, 4},
          {QStringLiteral("change_seq"), Type::Integer, kNotNull, 4},
          // Version 5: when the record was removed (seconds since the epoch; 0 for marks
          // left before this was kept, which count from the first pruning that sees them).
          {QStringLiteral("marked_at"), Type::Integer, QStringLiteral("NOT NULL DEFAULT 0"), 5}},
         QStringLiteral("PRIMARY KEY (club_id, change_seq)")},
        // Version 6: tickets settled, one row each; a second settlement of their games is refused.
        {QStringLiteral("settlements"),
         {{QStringLiteral("id"), Type::Id, {}, 6},
          {QStringLiteral("club_id"), Type::Integer, kClub, 6},
          {QStringLiteral("ticket_id"), Type::Integer, kNotNull, 6},
          {QStringLiteral("payment_mode"), Type::Text, kNotNull, 6},
          {QStringLiteral("member_id"), Type::Integer, {}, 6},
          {QStringLiteral("amount"), Type::Real, kNotNull, 6},
          {QStringLiteral("game_ids"), Type::Text, kNotNull, 6},
          {QStringLiteral("idempotency_key"), Type::Text, kNotNull, 6},
          {QStringLiteral("created_at"), Type::Text, kNotNull, 6},
          // Version 9: the counter that settled the ticket.
          {QStringLiteral("counter_name"), Type::Text, {}, 9}}},
        // Version 6: every move of a product's stock, so that the stock is the sum of them. A
        // move sent by a counter carries its key: sent twice, it is booked once.
        {QStringLiteral("stock_log"),
         {{QStringLiteral("id"), Type::Id, {}, 6},
          {QStringLiteral("club_id"), Type::Integer, kClub, 6},
          {QStringLiteral("product_id"), Type::Integer,
           QStringLiteral("NOT NULL REFERENCES products(id) ON DELETE CASCADE"), 6},
          {QStringLiteral("kind"), Type::Text, kNotNull, 6},
          {QStringLiteral("quantity"), Type::Integer, kNotNull, 6},
          {QStringLiteral("quantity_after"), Type::Integer, kNotNull, 6},
          {QStringLiteral("created_at"), Type::Text, kNotNull, 6},
          {QStringLiteral("idempotency_key"), Type::Text, {}, 6}}},
        {QStringLiteral("attempts"),
         {text("scope"), text("key"), integer("failures"), integer("last_failure"), integer("blocked_until")},
         QStringLiteral("PRIMARY KEY (scope, key)")},
        // Version 6: where each account last signed in successfully (seconds since the epoch), so
        // that guesses from elsewhere slow down those places and not the club's own counters.
        {QStringLiteral("sign_ins"),
         {{QStringLiteral("account_id"), Type::Integer,
           QStringLiteral("NOT NULL REFERENCES accounts(id) ON DELETE CASCADE"), 6},
          {QStringLiteral("client"), Type::Text, kNotNull, 6},
          {QStringLiteral("last_success"), Type::Integer, kNotNull, 6}},
         QStringLiteral("PRIMARY KEY (account_id, client)")},
        // Version 7: this database's identity, one row. It is made anew when the database is
        // created and when it is restored from a backup (the renew-epoch command), so that a
        // counter whose cursor came from another state of the records pulls them in full and
        // sends again what this one lacks.
        {QStringLiteral("service_identity"), {{QStringLiteral("epoch"), Type::Text, kNotNull, 7}}},
    };
}

QList<Index> buildIndexes()
{
    QList<Index> list{
        {QStringLiteral("tokens_account"), QStringLiteral("tokens"), QStringLiteral("account_id")},
        {QStringLiteral("resets_account"), QStringLiteral("password_resets"), QStringLiteral("account_id")},
        {QStringLiteral("tables_club"), QStringLiteral("tables"), QStringLiteral("club_id")},
        {QStringLiteral("pricelists_club"), QStringLiteral("pricelists"), QStringLiteral("club_id")},
        {QStringLiteral("products_club"), QStringLiteral("products"), QStringLiteral("club_id")},
        {QStringLiteral("expenses_club"), QStringLiteral("expenses"), QStringLiteral("club_id")},
        {QStringLiteral("members_club"), QStringLiteral("members"), QStringLiteral("club_id")},
        {QStringLiteral("ledger_member"), QStringLiteral("member_ledger"), QStringLiteral("member_id")},
        {QStringLiteral("games_club_table"), QStringLiteral("games"), QStringLiteral("club_id, table_id")},
    };
    list.append({QStringLiteral("settlements_club_key"), QStringLiteral("settlements"),
                 QStringLiteral("club_id, idempotency_key"), true, 6});
    list.append({QStringLiteral("deletion_marks_entity"), QStringLiteral("deletion_marks"),
                 QStringLiteral("club_id, entity, change_seq"), false, 4});
    // Version 6: the full game list comes newest first without sorting a club's whole history,
    // and the clean-ups that run with every sign-in and failed attempt find old rows directly.
    list.append({QStringLiteral("games_club_id"), QStringLiteral("games"), QStringLiteral("club_id, id"), false, 6});
    list.append({QStringLiteral("tokens_expiry"), QStringLiteral("tokens"), QStringLiteral("expires_at"), false, 6});
    list.append({QStringLiteral("attempts_last_failure"), QStringLiteral("attempts"), QStringLiteral("last_failure"),
                 false, 6});
    // A page of changes is read in this order.
    for (const QString &table : syncedTables())
        list.append(
            {table + QStringLiteral("_club_change"), table, QStringLiteral("club_id, change_seq, id"), false, 4});
    // Version 6: a product's moves in order; one key, one move per club.
    list.append(
        {QStringLiteral("stock_log_product"), QStringLiteral("stock_log"), QStringLiteral("product_id, id"), false, 6});
    list.append({QStringLiteral("stock_log_club_key"), QStringLiteral("stock_log"),
                 QStringLiteral("club_id, idempotency_key"), true, 6});
    // Version 8: the look-ups that a club's long game history made slow. A settlement's other
    // games (answered to a write that would undo it), the unpaid games that keep a member,
    // and a table's running game: each read the club's whole history before.
    list.append({QStringLiteral("games_club_ticket"), QStringLiteral("games"), QStringLiteral("club_id, ticket_id"),
                 false, 8, QStringLiteral("ticket_id IS NOT NULL")});
    list.append({QStringLiteral("games_club_unpaid"), QStringLiteral("games"), QStringLiteral("club_id"), false, 8,
                 QStringLiteral("status = 'unpaid'")});
    list.append({QStringLiteral("games_club_running"), QStringLiteral("games"), QStringLiteral("club_id, table_id"),
                 false, 8, QStringLiteral("end_time IS NULL")});
    // NULLs never collide in a unique index: records made without a key are free.
    for (const QString &table : keyedTables())
        list.append({table + QStringLiteral("_club_key"), table, QStringLiteral("club_id, idempotency_key"), true, 3});
    return list;
}

} // namespace

const QList<Table> &tables()
{
    static const QList<Table> list = build();
    return list;
}

const QList<Index> &indexes()
{
    static const QList<Index> list = buildIndexes();
    return list;
}

const QStringList &syncedTables()
{
    static const QStringList list = {QStringLiteral("tables"),   QStringLiteral("pricelists"),
                                     QStringLiteral("products"), QStringLiteral("expenses"),
                                     QStringLiteral("members"),  QStringLiteral("games")};
    return list;
}

const QStringList &keyedTables()
{
    static const QStringList list = syncedTables() + QStringList{QStringLiteral("member_ledger")};
    return list;
}

} // namespace schema
