#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Every line icon of the program, drawn on a 24-unit grid with a 2-unit round
// stroke in any colour, so that an icon can follow the theme (focused green, idle
// grey, error red) without a file per colour. One name, one drawing: a screen that
// needs an icon the list lacks adds it here.
namespace AppIcons {

enum class Name {
    // Fields, dialogs and messages.
    Eye,
    EyeOff,
    Lock,
    Search,
    Close,
    ChevronDown,
    ChevronRight,
    Check,
    CheckCircle,
    AlertCircle,
    Info,
    Warning,
    Block,
    Plus,
    Pencil,
    Trash,
    ArrowLeft,
    ArrowRight,
    Backspace,
    Shield,
    Key,

    // People and contact.
    Person,
    PersonAdd,
    People,
    Phone,
    Mail,

    // Navigation of the signed-in shell.
    House,
    Table,
    Box,
    Receipt,
    History,
    Coin,
    Gear,
    Menu,
    Grid,
    LogOut,
    Dashboard,
    Keyboard,

    // The live tables.
    TableTop,
    HistoryLoop,
    Food,
    Sync,
    ReceiptTorn,
    ReceiptLines,
    ReceiptPrinter,

    // Records and figures.
    CloudCheck,
    CloudUp,
    CloudOff,
    Refresh,
    Wallet,
    Inbox,
    Cart,
    Tag,
    PriceTag,
    Calendar,
    Document,
    Store,
    Filter,
    Stopwatch,
    Trend,
    TableChart,
    HistoryBack,
    Trophy,
    Bulb,

    // Club administration.
    Timer,
    Swap,
    Drink,
    Upload,
    Download,
    Update,
    Image,
    BrokenImage,
    Tune,
    Printer,
    Rupee,

    // The sign-in screens' brand panels.
    SportsBar, // a beer mug: the club's emblem
    Monitor, // live monitoring
    Billing, // automatic billing
    Chart, // reports
};

// A pixmap of `size` logical pixels for the given device pixel ratio.
QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);

// An icon holding the drawing at one and at two device pixels per logical pixel.
QIcon icon(Name name, const QColor &color, int size = 20);

} // namespace AppIcons
