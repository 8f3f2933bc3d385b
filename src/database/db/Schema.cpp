#include "database/db/Schema.h"

namespace schema {

const QStringList &createStatements()
{
    // Column names, types, defaults and constraints are what the stores, the
    // synchronisation and older copies of the file rely on: change them only with
    // a new version and an upgrade step.
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE users ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "username TEXT, "
                       "email TEXT, "
                       "phone TEXT, "
                       "password TEXT, "
                       "pin TEXT, "
                       "role TEXT, "
                       "status TEXT, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE snooker_clubs ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "user_id INTEGER, "
                       "name TEXT, "
                       "address TEXT, "
                       "logo TEXT, "
                       "password TEXT, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE tables ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "table_name TEXT NOT NULL, "
                       "default_minutes INTEGER, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0, "
                       "is_deleted INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE pricelists ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "game_type TEXT NOT NULL, "
                       "cost REAL NOT NULL, "
                       "rate_type TEXT NOT NULL DEFAULT 'fixed', "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0, "
                       "is_deleted INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE members ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "name TEXT, "
                       "number TEXT, "
                       "current_balance REAL DEFAULT 0, "
                       "history_log TEXT, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0, "
                       "is_deleted INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE products ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "name TEXT NOT NULL, "
                       "cost REAL NOT NULL, "
                       "category TEXT NOT NULL, "
                       "quantity INTEGER NOT NULL DEFAULT 0, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0, "
                       "is_deleted INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE games ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "table_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "member_ids TEXT, "
                       "products TEXT, "
                       "game_type TEXT, "
                       "player_mode TEXT, "
                       "start_time TEXT, "
                       "end_time TEXT, "
                       "price_per_minute REAL, "
                       "total_price REAL, "
                       "status TEXT DEFAULT 'unpaid', "
                       "payment_mode TEXT, "
                       "ticket_id INTEGER, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE expenses ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "snooker_club_id INTEGER, "
                       "name TEXT, "
                       "cost REAL, "
                       "date TEXT, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0, "
                       "is_deleted INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE receipts ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "game_id INTEGER NOT NULL, "
                       "product_id INTEGER NOT NULL, "
                       "total_amount REAL NOT NULL, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 1)"),
        QStringLiteral("CREATE TABLE club_settings ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "club_name TEXT, "
                       "username TEXT, "
                       "phone TEXT, "
                       "email TEXT, "
                       "address TEXT, "
                       "logo TEXT, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER DEFAULT 0, "
                       "is_deleted INTEGER DEFAULT 0)"),
        QStringLiteral("CREATE TABLE pin ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "server_id INTEGER, "
                       "pin TEXT NOT NULL, "
                       "created_at TEXT, "
                       "updated_at TEXT, "
                       "is_synced INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE locked_account ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "email TEXT NOT NULL, "
                       "user_id INTEGER NOT NULL, "
                       "locked_at TEXT NOT NULL)"),
    };
    return statements;
}

const QList<QStringList> &upgradeSteps()
{
    static const QList<QStringList> steps = {
        // Version 2: money and stock move as changes, each with its own key, and a
        // settlement happens once. The rows below are this counter's own moves; the
        // service's balance and stock are the sum of every counter's.
        {
            // A member's khata moves made here: a debit (settled on khata), a
            // payment, a correction from the edit dialog, the opening balance of a
            // member registered here. The amount is the signed move of the balance
            // in paisa. A debit of a ticket travels with that ticket's settlement.
            // state: 'pending' until the service has it, then 'sent'; 'refused'
            // with the service's reason.
            QStringLiteral("CREATE TABLE member_changes ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "member_id INTEGER NOT NULL, "
                           "kind TEXT NOT NULL, "
                           "amount_paisa INTEGER NOT NULL, "
                           "description TEXT, "
                           "ticket_id INTEGER, "
                           "idempotency_key TEXT NOT NULL UNIQUE, "
                           "state TEXT NOT NULL DEFAULT 'pending', "
                           "reason TEXT, "
                           "created_at TEXT)"),
            QStringLiteral("CREATE INDEX member_changes_member ON member_changes(member_id, state)"),
            // A product's stock moves made here: a sale (into a game), a receipt, a
            // correction from the edit dialog. The quantity is the signed move.
            QStringLiteral("CREATE TABLE stock_changes ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "product_id INTEGER NOT NULL, "
                           "kind TEXT NOT NULL, "
                           "quantity INTEGER NOT NULL, "
                           "game_id INTEGER, "
                           "idempotency_key TEXT NOT NULL UNIQUE, "
                           "state TEXT NOT NULL DEFAULT 'pending', "
                           "reason TEXT, "
                           "created_at TEXT)"),
            QStringLiteral("CREATE INDEX stock_changes_product ON stock_changes(product_id, state)"),
            // The canteen lines of a running game, written in the same transaction as
            // the stock they take out; they join the game's bill when it stops.
            QStringLiteral("CREATE TABLE game_lines ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "game_id INTEGER NOT NULL, "
                           "product_id INTEGER NOT NULL, "
                           "name TEXT, "
                           "quantity INTEGER NOT NULL, "
                           "unit_cost REAL NOT NULL, "
                           "created_at TEXT)"),
            QStringLiteral("CREATE INDEX game_lines_game ON game_lines(game_id)"),
            // How a game names its table, members and canteen products on the wire:
            // 'service' for a game started here and 'elsewhere' for one pulled from
            // another counter, both held here by local ids and sent by the service's;
            // NULL for an older counter's game, kept with the ids it came with. Games
            // stored before this column was added were started here.
            QStringLiteral("ALTER TABLE games ADD COLUMN refs TEXT DEFAULT 'service'"),
            // A ticket settled here, to be told to the service once: its games go
            // from unpaid to paid there exactly once, with the khata debit if any.
            QStringLiteral("CREATE TABLE settlements ("
                           "ticket_id INTEGER PRIMARY KEY, "
                           "payment_mode TEXT NOT NULL, "
                           "member_id INTEGER, "
                           "amount_paisa INTEGER NOT NULL, "
                           "idempotency_key TEXT NOT NULL UNIQUE, "
                           "state TEXT NOT NULL DEFAULT 'pending', "
                           "reason TEXT, "
                           "created_at TEXT)"),
        },
        // Version 3: deletions and refusals the service has still to answer for.
        {
            // A record deleted here, by the key it was made under. Before the service
            // answered its create, the service may hold it all the same (the answer was
            // lost): the mark stays until the service is seen without it, or has deleted
            // it too; server_id is the service's id once a pull has found it. Once the
            // service has deleted it (confirmed_at), the mark is kept a while longer: a
            // service restored from a backup lists it again, and it is deleted again.
            QStringLiteral("CREATE TABLE deletion_marks ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "entity TEXT NOT NULL, "
                           "record_key TEXT NOT NULL UNIQUE, "
                           "server_id INTEGER, "
                           "created_at TEXT, "
                           "confirmed_at TEXT)"),
            // Why the service refused a record's create or change (the row's
            // is_synced is then 2): shown on the row until it is edited and sent again.
            QStringLiteral("CREATE TABLE sync_refusals ("
                           "entity TEXT NOT NULL, "
                           "local_id INTEGER NOT NULL, "
                           "reason TEXT NOT NULL, "
                           "PRIMARY KEY (entity, local_id))"),
            // What a synchronisation did that the staff must hear about: a change the
            // service refused, a record another counter deleted.
            // The key of the create that made a record pulled from another counter (the
            // service's "idempotency_key"); NULL for a record made here, whose key is this
            // device's own. Should the service lose the record (restored from a backup), it
            // is sent again under that key: the counter that made it may send it too, and
            // the service keeps one.
            QStringLiteral("ALTER TABLE tables ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE pricelists ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE members ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE products ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE expenses ADD COLUMN record_key TEXT"),
            QStringLiteral("ALTER TABLE games ADD COLUMN record_key TEXT"),
            QStringLiteral("CREATE TABLE sync_notices ("
                           "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "text TEXT NOT NULL, "
                           "shown INTEGER NOT NULL DEFAULT 0, "
                           "created_at TEXT)"),
        },
    };
    return steps;
}

} // namespace schema
