/*
 * Serves listing, reading, creating, updating and deleting a club's plain records, driven by the
 * static descriptions in entities(). registerRoutes() binds each description to the shared
 * handlers; readBody() turns a JSON body into values in field order, and columnList() with
 * rowToJson() turns rows back into JSON. A write changes the row and tells the changelog in one
 * transaction, and creates and updates then read the record back with fetch() for the answer.
 * Stock counts take their own way through bookStock(), which writes the new count and its log
 * entry together. The SQL is bound to the account's id as club_id, so a request reaches only its
 * own club's rows.
 */
#include "ClubDataApi.h"

#include "ChangeLog.h"
#include "Database.h"
#include "Idempotency.h"
#include "Router.h"
#include "ServiceContext.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

using Kind = ClubDataApi::Kind;

// The largest count a stock or one move of it may hold, either way.
constexpr qint64 kMaxStock = 1000000000;

// The order of these columns is a contract with rowToJson(), which reads them by position: id,
// club_id, the fields as described, then the two times and the key. A column added here must be
// added there at the same place.
QString columnList(const ClubDataApi::Entity &e)
{
    // The names come from entities() and not from the request, so they can be part of the SQL
    // text. The fields are quoted because names such as date may mean something to SQL.
    QStringList columns{QStringLiteral("id"), QStringLiteral("club_id")};
    for (const ClubDataApi::Field &f : e.fields)
        columns << QStringLiteral("\"%1\"").arg(f.key);
    columns << QStringLiteral("created_at") << QStringLiteral("updated_at") << QStringLiteral("idempotency_key");
    return columns.join(QStringLiteral(", "));
}

// The query must stand on a row and have selected columnList() of the same entity, as fetch() and
// both branches of list() do.
QJsonObject rowToJson(const ClubDataApi::Entity &e, const QSqlQuery &q)
{
    QJsonObject o{{QStringLiteral("id"), q.value(0).toLongLong()},
                  {QStringLiteral("snooker_club_id"), q.value(1).toLongLong()}};
    // The fields start after id and club_id. For tables, table_name is column 2, default_minutes
    // 3, created_at 4, updated_at 5 and idempotency_key 6.
    int column = 2;
    for (const ClubDataApi::Field &f : e.fields) {
        const QVariant v = q.value(column++);
        if (v.isNull())
            o.insert(f.key, QJsonValue::Null);
        else if (f.kind == Kind::Text)
            o.insert(f.key, v.toString());
        else if (f.kind == Kind::Integer)
            o.insert(f.key, v.toLongLong());
        else
            o.insert(f.key, v.toDouble());
    }
    o.insert(QStringLiteral("created_at"), q.value(column++).toString());
    o.insert(QStringLiteral("updated_at"), q.value(column++).toString());
    // The key of the create that made the record: the client that sent it maps the
    // record onto the row it came from, should that create's answer have been lost.
    const QVariant key = q.value(column);
    // A default QJsonValue is null, so the member is present in the answer even for a record made
    // without a key.
    o.insert(QStringLiteral("idempotency_key"), key.isNull() ? QJsonValue() : QJsonValue(key.toString()));
    return o;
}

} // namespace

// Each entry gives the SQL table, the noun for messages, the paths for list, create, item, update
// and delete, the sort order and the fields. A field's max is a length for texts and a value limit
// for numbers. The field keys go into SQL as column names, so a new field needs a column of the
// same name in its table.
const QList<ClubDataApi::Entity> &ClubDataApi::entities()
{
    // Built once, on the first call, and kept until the program ends. registerRoutes() relies on
    // this when it hands out pointers to the entries. Expenses are the one entity whose list,
    // update and delete paths differ from the common pattern.
    static const QList<Entity> all = {
        {QStringLiteral("tables"),
         QStringLiteral("Table"),
         QStringLiteral("/api/tables"),
         QStringLiteral("/api/tables"),
         QStringLiteral("/api/tables/{id}"),
         QStringLiteral("/api/tables/{id}"),
         QStringLiteral("/api/tables/{id}"),
         QStringLiteral("id ASC"),
         {{QStringLiteral("table_name"), Kind::Text, true, 0, 100, {}, {}},
          // No limit (absent or 0) is the program's "no alert"; a week is more than any game.
          {QStringLiteral("default_minutes"), Kind::Integer, false, 0, 7 * 24 * 60, {}, {}}}},
        {QStringLiteral("pricelists"),
         QStringLiteral("Price list"),
         QStringLiteral("/api/pricelists"),
         QStringLiteral("/api/pricelists"),
         QStringLiteral("/api/pricelists/{id}"),
         QStringLiteral("/api/pricelists/{id}"),
         QStringLiteral("/api/pricelists/{id}"),
         QStringLiteral("id ASC"),
         {{QStringLiteral("game_type"), Kind::Text, true, 0, 100, {}, {}},
          {QStringLiteral("cost"), Kind::Number, true, 0, kMaxMoney, {}, {}},
          {QStringLiteral("rate_type"),
           Kind::Text,
           false,
           0,
           20,
           {QStringLiteral("fixed"), QStringLiteral("per_minute")},
           QStringLiteral("fixed")}}},
        {QStringLiteral("products"),
         QStringLiteral("Product"),
         QStringLiteral("/api/products"),
         QStringLiteral("/api/products"),
         QStringLiteral("/api/products/{id}"),
         QStringLiteral("/api/products/{id}"),
         QStringLiteral("/api/products/{id}"),
         QStringLiteral("id ASC"),
         {{QStringLiteral("name"), Kind::Text, true, 0, 255, {}, {}},
          {QStringLiteral("cost"), Kind::Number, true, 0, kMaxMoney, {}, {}},
          {QStringLiteral("category"), Kind::Text, true, 0, 100, {}, {}},
          {QStringLiteral("quantity"), Kind::Integer, true, 0, 1000000000, {}, {}, true}}},
        {QStringLiteral("expenses"),
         QStringLiteral("Expense"),
         QStringLiteral("/api/allexpenses"),
         QStringLiteral("/api/expenses"),
         QStringLiteral("/api/expenses/{id}"),
         QStringLiteral("/api/updateexpenses/{id}"),
         QStringLiteral("/api/deleteexpenses/{id}"),
         QStringLiteral("date DESC, id DESC"),
         {{QStringLiteral("name"), Kind::Text, true, 0, 255, {}, {}},
          {QStringLiteral("cost"), Kind::Number, true, 0, kMaxMoney, {}, {}},
          {QStringLiteral("date"), Kind::Text, true, 0, 40, {}, {}}}},
    };
    return all;
}

ClubDataApi::ClubDataApi(ServiceContext &ctx)
    : m_ctx(ctx)
{}

// The handlers capture this object, so it has to live as long as the router may call them;
// ClubService keeps both in its Parts.
void ClubDataApi::registerRoutes(Router &router)
{
    for (const Entity &e : entities()) {
        // Points at an entry of the static list, which stays in place, so the copies in the
        // handlers remain valid after this method returns.
        const Entity *entity = &e;
        router.add(QStringLiteral("GET"), e.listPath, Access::Account, Body::None,
                   [this, entity](Request &r) { return list(*entity, r); });
        router.add(QStringLiteral("POST"), e.createPath, Access::Account, Body::Json,
                   [this, entity](Request &r) { return create(*entity, r); });
        router.add(QStringLiteral("GET"), e.itemPath, Access::Account, Body::None,
                   [this, entity](Request &r) { return show(*entity, r); });
        router.add(QStringLiteral("PUT"), e.updatePath, Access::Account, Body::Json,
                   [this, entity](Request &r) { return update(*entity, r); });
        router.add(QStringLiteral("DELETE"), e.deletePath, Access::Account, Body::None,
                   [this, entity](Request &r) { return remove(*entity, r); });
        // Only an entity with a stock field gets this route. Of the entities described above that
        // is products, through its quantity field.
        if (std::any_of(e.fields.begin(), e.fields.end(), [](const Field &f) { return f.keptAsChanges; }))
            router.add(QStringLiteral("POST"), e.itemPath + QStringLiteral("/stock-changes"), Access::Account,
                       Body::Json, [this, entity](Request &r) { return stockChange(*entity, r); });
    }
}

// Adds exactly one value per field, also for a field left out, so values.at(i) belongs to
// e.fields.at(i); create() and update() pair them by index. An optional field left out gets its
// fallback on an update as well, so a PUT replaces the whole record: a price list sent without
// rate_type is stored as fixed again.
QVariantList ClubDataApi::readBody(const Entity &e, const QJsonObject &body, bool forUpdate) const
{
    const JsonInput in(body);
    QVariantList values;
    for (const Field &f : e.fields) {
        // The stock is required on a create but not on an update, so this case comes before the
        // switch and passes over f.required. Left out, it becomes an invalid QVariant, which
        // update() can tell from a count of 0; the fallback would hide that difference.
        if (forUpdate && f.keptAsChanges) {
            // The limits are kept as doubles, which hold whole numbers of this size exactly, so
            // the cast changes nothing.
            const auto min = static_cast<qint64>(f.min), max = static_cast<qint64>(f.max);
            const std::optional<qint64> n = in.optionalInteger(f.key, min, max);
            values << (n ? QVariant(*n) : QVariant());
            continue;
        }
        switch (f.kind) {
        case Kind::Text: {
            // Both arms are made optionals so that the checks below treat a required and an
            // optional text alike.
            const std::optional<QString> text = f.required ? std::optional<QString>(
                                                    in.requiredText(f.key, static_cast<int>(f.max)))
                                                           : in.optionalText(f.key, static_cast<int>(f.max));
            // Only a text that was given is compared, and the comparison is case-sensitive. The
            // fallback is stored without this check, so it must itself be one of the choices.
            if (text && !f.choices.isEmpty() && !f.choices.contains(*text))
                throw ApiError(422,
                               QStringLiteral("The %1 field must be one of: %2.")
                                   .arg(JsonInput::label(f.key), f.choices.join(QStringLiteral(", "))),
                               f.key);
            // A field described without a fallback holds a JSON null, which is stored as NULL.
            values << (text ? QVariant(*text) : f.fallback.toVariant());
            break;
        }
        case Kind::Number: {
            const std::optional<double> n = f.required ? std::optional<double>(in.requiredNumber(f.key, f.min, f.max))
                                                       : in.optionalNumber(f.key, f.min, f.max);
            values << (n ? QVariant(*n) : f.fallback.toVariant());
            break;
        }
        case Kind::Integer: {
            // As above, the limits go from double to whole numbers. For default_minutes they are 0
            // and 7 * 24 * 60 = 10080.
            const auto min = static_cast<qint64>(f.min), max = static_cast<qint64>(f.max);
            const std::optional<qint64> n = f.required ? std::optional<qint64>(in.requiredInteger(f.key, min, max))
                                                       : in.optionalInteger(f.key, min, max);
            values << (n ? QVariant(*n) : f.fallback.toVariant());
            break;
        }
        }
    }
    return values;
}

// Reads one record as it is stored now. The handlers use it for the data of their answers, and
// update() and remove() also call it at the start just for its 404.
QJsonObject ClubDataApi::fetch(const Entity &e, qint64 clubId, qint64 id) const
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND club_id = ?").arg(columnList(e), e.table), {id, clubId});
    // Another club's record answers exactly like one that does not exist.
    if (!q.next())
        throw ApiError(404, QStringLiteral("%1 not found.").arg(e.noun));
    // The row is turned into JSON here, while the query still stands on it.
    return rowToJson(e, q);
}

// Has two forms of answer: a page from the changelog when the request asks for one, otherwise the
// club's whole list.
Reply ClubDataApi::list(const Entity &e, Request &r)
{
    // The changelog gets the same column list and row conversion as the full list, so a record
    // looks the same in both forms.
    if (const auto page = changelog::pageRequest(m_ctx.db, r, r.accountId))
        return changelog::page(m_ctx.db, e.table, columnList(e), r.accountId, *page,
                               [&e](const QSqlQuery &q) { return rowToJson(e, q); });
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE club_id = ? ORDER BY %3").arg(columnList(e), e.table, e.orderBy),
        {r.accountId});
    // A club without records gets an empty array and not an error.
    QJsonArray data;
    while (q.next())
        data.append(rowToJson(e, q));
    return http::ok({{QStringLiteral("data"), data}});
}

Reply ClubDataApi::show(const Entity &e, Request &r)
{
    return http::ok({{QStringLiteral("data"), fetch(e, r.accountId, r.idParam())}});
}

// With a key, a create can be sent again without making a second record: a known key goes to
// repeat(), an unknown one to an insert that may still lose to another process and then goes to
// repeat() too. Without a key, each request makes a record. Both ways give the same kind of
// answer, so the client need not know which one was taken.
Reply ClubDataApi::create(const Entity &e, Request &r)
{
    const std::optional<QString> key = idempotency::keyOf(r);
    // Read before the key is looked up, so a repeat must have a valid body too.
    QVariantList values = readBody(e, r.json);
    // A repeat of a create whose answer was lost: the record made then, with what the
    // repeat says now (the client sends the row as it stands).
    // The stock is left alone: moves may have been booked on it since.
    const auto repeat = [&](qint64 made) {
        // The assignments and the bound values have to grow in step. For a product that is name,
        // cost and category, then updated_at, then id and club_id for the WHERE: six marks and six
        // values, with quantity passed over.
        QStringList assignments;
        QVariantList bound;
        for (int i = 0; i < e.fields.size(); ++i) {
            if (e.fields.at(i).keptAsChanges)
                continue;
            assignments << QStringLiteral("\"%1\" = ?").arg(e.fields.at(i).key);
            bound << values.at(i);
        }
        assignments << QStringLiteral("updated_at = ?");
        // The order follows the statement: updated_at closes the SET part, then come id and
        // club_id.
        bound << m_ctx.timestamp() << made << r.accountId;
        Transaction tx(m_ctx.db);
        m_ctx.db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND club_id = ?")
                          .arg(e.table, assignments.join(QStringLiteral(", "))),
                      bound);
        // Inside the same transaction as the row, so that the change and its mark in the changelog
        // are committed together.
        changelog::touch(m_ctx.db, e.table, r.accountId, made);
        tx.commit();
        return http::created({{QStringLiteral("message"), QStringLiteral("%1 created").arg(e.noun)},
                              {QStringLiteral("data"), fetch(e, r.accountId, made)}});
    };
    if (key) {
        // The key is looked up within this club and this table only, so the same key used
        // elsewhere does not match here.
        if (const auto made = idempotency::recordWithKey(m_ctx.db, e.table, r.accountId, *key))
            return repeat(*made);
    }
    // The stock a product starts with is its first logged move.
    const auto logOpening = [&](qint64 made) {
        // Must run in the transaction that inserts the record, so that the record and its first
        // log entry are committed together.
        for (int i = 0; i < e.fields.size(); ++i) {
            const qint64 opening = values.at(i).toLongLong();
            // A product created with quantity 24 logs one opening move of 24 with 24 in stock
            // after it; one created with 0 logs nothing. The log entry gets no key, as the key of
            // the create is kept in the record's own row.
            if (e.fields.at(i).keptAsChanges && opening != 0)
                bookStock(r.accountId, made, QStringLiteral("opening"), opening, opening, std::nullopt);
        }
    };
    // This order must match the values put together below: club_id, the fields, created_at,
    // updated_at, idempotency_key.
    QStringList columns{QStringLiteral("club_id")};
    for (const Field &f : e.fields)
        columns << QStringLiteral("\"%1\"").arg(f.key);
    columns << QStringLiteral("created_at") << QStringLiteral("updated_at") << QStringLiteral("idempotency_key");
    // Taken once, so that created_at and updated_at of a new record are equal.
    const QString now = m_ctx.timestamp();
    QVariantList inserted = values;
    inserted.prepend(r.accountId);
    // Without a key, a null of type QString is bound, so the column holds NULL and not an empty
    // text that would look like a key.
    inserted << now << now << (key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>()));
    // One mark per column. For tables that is 1 + 2 + 3 = 6 marks, matching club_id, two fields,
    // two times and the key.
    const QString placeholders = QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(e.table, columns.join(QStringLiteral(", ")), placeholders);
    qint64 id = 0;
    if (key) {
        // Another service process may have made the record with this key since we looked.
        std::optional<qint64> made;
        {
            // The inner block ends this transaction before repeat() below opens its own. When the
            // key was taken, nothing is committed.
            Transaction tx(m_ctx.db);
            // Gives no id when a record with this key exists already; the opening stock and the
            // changelog are then left alone, since the request that made the record has seen to
            // them.
            made = m_ctx.db.insertUnlessKeyTaken(insert, inserted);
            if (made) {
                logOpening(*made);
                changelog::touch(m_ctx.db, e.table, r.accountId, *made);
                tx.commit();
            }
        }
        // The record is looked up a second time because the first lookup, before the insert, did
        // not find it.
        if (!made)
            return repeat(idempotency::recordWithKey(m_ctx.db, e.table, r.accountId, *key).value_or(0));
        id = *made;
    } else {
        Transaction tx(m_ctx.db);
        id = m_ctx.db.insert(insert, inserted);
        logOpening(id);
        changelog::touch(m_ctx.db, e.table, r.accountId, id);
        tx.commit();
    }
    return http::created({{QStringLiteral("message"), QStringLiteral("%1 created").arg(e.noun)},
                          {QStringLiteral("data"), fetch(e, r.accountId, id)}});
}

// Replaces all the plain fields with the body's values. A stock count is not written with them but
// turned into a logged correction, in the same transaction.
Reply ClubDataApi::update(const Entity &e, Request &r)
{
    const qint64 id = r.idParam();
    fetch(e, r.accountId, id); // 404 before any check of the body says whether the id exists
    const QVariantList values = readBody(e, r.json, true);
    QStringList assignments;
    QVariantList bound;
    // There is room for one field only, so an entity may mark at most one as kept as changes.
    std::optional<QPair<QString, qint64>> stock; // a stock field and the count the body gives
    for (int i = 0; i < e.fields.size(); ++i) {
        const Field &f = e.fields.at(i);
        if (f.keptAsChanges) {
            // Invalid means the body did not give the stock, which then stays as it is. A given 0
            // is valid and sets the stock to 0.
            if (values.at(i).isValid())
                stock = qMakePair(f.key, values.at(i).toLongLong());
            continue;
        }
        assignments << QStringLiteral("\"%1\" = ?").arg(f.key);
        bound << values.at(i);
    }
    assignments << QStringLiteral("updated_at = ?");
    // In the order of the marks: updated_at, then id and club_id for the WHERE.
    bound << m_ctx.timestamp() << id << r.accountId;
    // Begun before the stock is read, so that the lock on the row lasts until the correction and
    // the other fields are committed.
    Transaction tx(m_ctx.db);
    if (stock) {
        // An older counter sends the stock as it sees it: the difference from the stock
        // stored now (read under the row's lock, so a move booked meanwhile by another
        // process is part of it) is booked as a correction.
        const QVariant stored = m_ctx.db.scalar(
            QStringLiteral("SELECT \"%1\" FROM %2 WHERE id = ? AND club_id = ?").arg(stock->first, e.table)
                + m_ctx.db.dialect().lockRows(),
            {id, r.accountId});
        // The record was there at the start, but another request may have deleted it before the
        // lock was taken.
        if (!stored.isValid())
            throw ApiError(404, QStringLiteral("%1 not found.").arg(e.noun));
        // With 10 stored and 7 in the body, a correction of -3 is booked with 7 left after it.
        // With equal counts nothing is logged.
        const qint64 difference = stock->second - stored.toLongLong();
        if (difference != 0)
            bookStock(r.accountId, id, QStringLiteral("correction"), difference, stock->second, std::nullopt);
    }
    // The stock is not among these assignments, as bookStock() has written it already.
    m_ctx.db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND club_id = ?")
                      .arg(e.table, assignments.join(QStringLiteral(", "))),
                  bound);
    changelog::touch(m_ctx.db, e.table, r.accountId, id);
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("%1 updated").arg(e.noun)},
                     {QStringLiteral("data"), fetch(e, r.accountId, id)}});
}

// The caller works out the resulting count, which is written as it stands and not added to the
// stored one. A count worked out without the row's lock could therefore wipe out a move booked in
// between. The caller must also call changelog::touch() and commit.
qint64 ClubDataApi::bookStock(qint64 clubId, qint64 productId, const QString &kind, qint64 quantity, qint64 after,
                              const std::optional<QString> &key) const
{
    // The table is fixed here, although the callers are generic: a stock field in another entity
    // would need this statement changed.
    m_ctx.db.exec(QStringLiteral("UPDATE products SET quantity = ?, updated_at = ? WHERE id = ? AND club_id = ?"),
                  {after, m_ctx.timestamp(), productId, clubId});
    // The log keeps the signed move and the count it led to. stockChange() reads quantity_after
    // from here to answer a repeat.
    return m_ctx.db.insert(QStringLiteral("INSERT INTO stock_log (club_id, product_id, kind, quantity, quantity_after, "
                                          "created_at, idempotency_key) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {clubId, productId, kind, quantity, after, m_ctx.timestamp(),
                            key ? QVariant(*key) : QVariant(QMetaType::fromType<QString>())});
}

// Takes a difference and not a count, so moves from several counters add up instead of overwriting
// each other.
Reply ClubDataApi::stockChange(const Entity &e, Request &r)
{
    const qint64 id = r.idParam();
    const std::optional<QString> key = idempotency::keyOf(r);
    // Required here, though optional on a create: a move sent twice without a key would be counted
    // twice.
    if (!key)
        throw ApiError(422, QStringLiteral("The Idempotency-Key header is required."));
    // The new quantity is the one after this move, while the data shows the product as it is now.
    // If a sale left 9 and a later one left 8, a repeat of the first answers 9 with a record that
    // says 8.
    const auto answer = [&](qint64 after) {
        return http::ok({{QStringLiteral("message"), QStringLiteral("Stock recorded")},
                         {QStringLiteral("new_quantity"), after},
                         {QStringLiteral("data"), fetch(e, r.accountId, id)}});
    };
    // The product's row stays ours until the move is booked: moves sent at once, through
    // one service process or several, each start from the stock the one before left.
    Transaction tx(m_ctx.db);
    const QVariant stored = m_ctx.db.scalar(QStringLiteral("SELECT quantity FROM products WHERE id = ? AND club_id = ?")
                                                + m_ctx.db.dialect().lockRows(),
                                            {id, r.accountId});
    // The same answer as for a record that does not exist, also when the product belongs to
    // another club.
    if (!stored.isValid())
        throw ApiError(404, QStringLiteral("%1 not found.").arg(e.noun));
    // A repeat of a move whose answer was lost: booked once, answered as then.
    QSqlQuery booked = m_ctx.db.exec(
        QStringLiteral("SELECT product_id, quantity_after FROM stock_log WHERE club_id = ? AND idempotency_key = ?"),
        {r.accountId, *key});
    // Looked up only after the product is locked: when the same move for a product arrives twice
    // at once, the second waits and then finds the entry of the first.
    if (booked.next()) {
        // The key is looked up across the club's whole log, so it may turn up on another product.
        // Answering with that product's count would be wrong.
        if (booked.value(0).toLongLong() != id)
            throw ApiError(422, QStringLiteral("The idempotency key belongs to another stock change."));
        const qint64 after = booked.value(1).toLongLong();
        // Nothing was changed; this ends the transaction and with it the lock before the answer is
        // read.
        tx.commit();
        return answer(after);
    }
    // The body is checked only now, so a repeat is answered from the log whatever its body says.
    const JsonInput in(r.json);
    const QString kind = in.requiredText(QStringLiteral("kind"), 20);
    const qint64 quantity = in.requiredInteger(QStringLiteral("quantity"), -kMaxStock, kMaxStock);
    // The sign has to fit the kind: selling two bottles is sent as -2, receiving a crate of 24 as
    // 24. A correction may go either way.
    if (kind == QLatin1String("sale")) {
        if (quantity >= 0)
            throw ApiError(422, QStringLiteral("A sale takes stock out: the quantity must be below 0."),
                           QStringLiteral("quantity"));
    } else if (kind == QLatin1String("receipt")) {
        if (quantity <= 0)
            throw ApiError(422, QStringLiteral("A receipt adds stock: the quantity must be above 0."),
                           QStringLiteral("quantity"));
    } else if (kind == QLatin1String("correction")) {
        if (quantity == 0)
            throw ApiError(422, QStringLiteral("A correction must change the stock."), QStringLiteral("quantity"));
    } else {
        throw ApiError(422, QStringLiteral("The kind field must be one of: sale, receipt, correction."),
                       QStringLiteral("kind"));
    }
    // Stock may go below 0: two counters may each have sold the last bottle while
    // offline, and both sales happened.
    const qint64 after = stored.toLongLong() + quantity;
    // Both numbers are bounded by a thousand million, so the sum fits a qint64 easily and can be
    // checked afterwards. A stock of 999999990 with a receipt of 20 would give 1000000010 and is
    // refused.
    if (after < -kMaxStock || after > kMaxStock)
        throw ApiError(422, QStringLiteral("The stock would leave the range a count may hold."),
                       QStringLiteral("quantity"));
    // The key is stored with the move, in the same transaction, which is what lets a later repeat
    // find it.
    bookStock(r.accountId, id, kind, quantity, after, key);
    changelog::touch(m_ctx.db, e.table, r.accountId, id);
    tx.commit();
    return answer(after);
}

Reply ClubDataApi::remove(const Entity &e, Request &r)
{
    const qint64 id = r.idParam();
    // Called only for its 404; the record it returns is not needed.
    fetch(e, r.accountId, id);
    Transaction tx(m_ctx.db);
    // Only tables have a condition on their removal. The check and the delete share one
    // transaction.
    if (e.table == QLatin1String("tables")) {
        // A game runs on it: the counter playing it must be able to stop and bill it.
        // Only games that name tables by the service's ids can be told apart here.
        if (m_ctx.db
                .scalar(QStringLiteral("SELECT id FROM games WHERE club_id = ? AND table_id = ? AND refs = 'service' "
                                       "AND end_time IS NULL"),
                        {r.accountId, id})
                .isValid())
            throw ApiError(409, QStringLiteral("This table has a running game."));
    }
    // Removed meanwhile by another request: that one answered and marked it.
    if (m_ctx.db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND club_id = ?").arg(e.table), {id, r.accountId})
            .numRowsAffected()
        != 1)
        throw ApiError(404, QStringLiteral("%1 not found.").arg(e.noun));
    // The time is given in seconds since the epoch, the unit in which
    // ClubService::pruneDeletionMarks() works out which marks are old enough to go.
    changelog::markDeleted(m_ctx.db, e.table, r.accountId, id, m_ctx.now().toSecsSinceEpoch());
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("%1 deleted").arg(e.noun)}});
}
