// Every command of the workstation, one typed id each.
#pragma once

#include <QList>
#include <QString>

namespace shell {

// What the main window's menu items, context-menu items and tool buttons do. Items that do the
// same thing share one id (and one QAction, see CommandRegistry). Subsystems register a handler
// per id; the command map says where each id is placed.
enum class CommandId {
    // "Файл"
    Backup,
    Restore,
    Exit,
    // "Правка"
    NewEntrance,
    DeleteEntrance,
    EditEntrance,
    NewSubscriber,
    DeleteSubscriber,
    EditSubscriber,
    Banner,
    ContractTemplate,
    TariffChange,
    // "Просмотр и печать"
    PrintEntrance,
    MailNotices,
    Contract,
    PaymentsJournal,
    Disconnected,
    Debtors,
    Overview,
    // "Платежи"
    ManualPayment,
    ScannerPayment,
    RegisterExport,
    PaymentImport,
    Archives,
    ArchiveRegister,
    AcceptedFiles,
    // "Заявка"
    NewRequest,
    RequestJournal,
    // "Справочники"
    Tariffs,
    Benefits,
    Cities,
    Streets,
    Firms,
    EquipmentTypes,
    Employees,
    SubscriberList,
    // "Сервис", "Справка"
    Calendar,
    Calculator,
    Help,
    About,
    // "Администрирование"
    Passwords,
    Requisites,
    Settings,
    // Context menus only
    PrintSelected,
    PrintMonths,
    DebtHistory,
    AccountStatement,
    RequestForEntrance,
    NewSubscriberInEntrance, // a new subscriber of the current entrance
    // Tool button and F5 only; stays last
    Refresh,
};

inline constexpr int kCommandCount = int(CommandId::Refresh) + 1;

// Every id, in declaration order.
QList<CommandId> allCommandIds();
// The id's name in code ("newEntrance"), for messages and logs.
QString commandName(CommandId id);

} // namespace shell
