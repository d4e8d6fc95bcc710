// Command icons from the desktop theme and our own drawings.
#include "shell/base/command_icons.h"

#include "platform/ui/icon_theme.h"

// Q_INIT_RESOURCE is called outside the namespace because the macro declares a function at global
// scope. It registers the compiled icons resource so that the :/icons paths resolve.
static void loadOwnIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace shell {

namespace {

// A command's icon is the desktop theme's where the theme has it, else our own drawing. Every
// command of the tool panel, whose buttons show nothing but the icon, has a drawing of its own, so
// that no button is blank on a desktop without an icon theme.
struct CommandIcon {
    const char* themeName; // freedesktop name, or null
    const char* ownName;   // our drawing in :/icons, or null
};

// A command with both names takes the theme icon only when the theme has it. A command with only a
// theme name takes that icon whether the theme has it or not. NewSubscriber and
// NewSubscriberInEntrance share an icon, and so do NewRequest and RequestForEntrance.
CommandIcon iconOf(CommandId id) {
    switch (id) {
    case CommandId::Backup:
        return {"document-save", nullptr};
    case CommandId::Restore:
        return {"document-revert", nullptr};
    case CommandId::Exit:
        return {"application-exit", nullptr};
    case CommandId::NewEntrance:
        return {nullptr, "entrance-new"};
    case CommandId::DeleteEntrance:
        return {"list-remove", nullptr};
    case CommandId::EditEntrance:
        return {nullptr, "entrance-edit"};
    case CommandId::NewSubscriber:
    case CommandId::NewSubscriberInEntrance:
        return {"contact-new", "subscriber-new"};
    case CommandId::DeleteSubscriber:
        return {"edit-delete", nullptr};
    case CommandId::EditSubscriber:
        return {"user-info", "subscriber-edit"};
    case CommandId::Banner:
        return {"insert-text", nullptr};
    case CommandId::ContractTemplate:
        return {"x-office-document-template", nullptr};
    case CommandId::TariffChange:
        return {"system-run", nullptr};
    case CommandId::PrintEntrance:
        return {nullptr, "notices"};
    case CommandId::MailNotices:
        return {"mail-send", nullptr};
    case CommandId::Contract:
        return {"x-office-document", "contract"};
    case CommandId::PaymentsJournal:
        return {"x-office-spreadsheet", "payments-journal"};
    case CommandId::Disconnected:
        return {nullptr, "intercom-off"};
    case CommandId::Debtors:
        return {"task-past-due", nullptr};
    case CommandId::ManualPayment:
        return {nullptr, "payment"};
    case CommandId::ScannerPayment:
        return {nullptr, "scanner"};
    case CommandId::RegisterExport:
        return {"document-send", "register-export"};
    case CommandId::PaymentImport:
        return {"document-open", "payment-import"};
    case CommandId::Archives:
        return {"document-open-recent", nullptr};
    case CommandId::ArchiveRegister:
        return {"package-x-generic", nullptr};
    case CommandId::AcceptedFiles:
        return {"folder-download", nullptr};
    case CommandId::NewRequest:
    case CommandId::RequestForEntrance:
        return {"appointment-new", nullptr};
    case CommandId::RequestJournal:
        return {"task-due", nullptr};
    case CommandId::Tariffs:
        return {nullptr, "tariff"};
    case CommandId::Benefits:
        return {nullptr, "benefit"};
    case CommandId::Cities:
        return {"applications-internet", nullptr};
    case CommandId::Streets:
        return {"go-home", nullptr};
    case CommandId::Firms:
        return {"applications-system", nullptr};
    case CommandId::EquipmentTypes:
        return {"input-dialpad", nullptr};
    case CommandId::Employees:
        return {"system-users", nullptr};
    case CommandId::SubscriberList:
        return {"x-office-address-book", nullptr};
    case CommandId::Calendar:
        return {"x-office-calendar", "calendar"};
    case CommandId::Calculator:
        return {"accessories-calculator", "calculator"};
    case CommandId::Help:
        return {"help-browser", nullptr};
    case CommandId::About:
        return {"help-about", nullptr};
    case CommandId::Passwords:
        return {"dialog-password", nullptr};
    case CommandId::Requisites:
        return {"document-properties", nullptr};
    case CommandId::Settings:
        return {"preferences-system", nullptr};
    case CommandId::PrintSelected:
        return {"document-print", nullptr};
    case CommandId::PrintMonths:
        return {"document-page-setup", nullptr};
    case CommandId::DebtHistory:
        return {"dialog-information", nullptr};
    case CommandId::AccountStatement:
        return {"text-x-generic", nullptr};
    case CommandId::Overview:
        return {"x-office-presentation", nullptr};
    case CommandId::Refresh:
        return {"view-refresh", "refresh"};
    }
    // Reached only for a value outside the enum: both names are null, so commandIcon() returns an
    // empty icon and commandIconName() an empty text.
    return {nullptr, nullptr};
}

} // namespace

QString commandIconName(CommandId id) {
    // A null themeName gives an empty text, as for the commands that have only a drawing of their
    // own.
    return QString::fromLatin1(iconOf(id).themeName);
}

QIcon commandIcon(CommandId id) {
    // The static initializer runs once, on the first call, so the resource and the desktop theme
    // are set up before any icon is looked up. C++ makes that one-time initialization thread-safe.
    static const bool ready = [] {
        loadOwnIcons();
        ui::useDesktopIconTheme();
        return true;
    }();
    Q_UNUSED(ready);
    const CommandIcon icon = iconOf(id);
    // For example, Contract has both names and falls to :/icons/contract.svg when the theme lacks
    // x-office-document. Backup has no drawing, so fromTheme() is used even when the theme lacks
    // the icon, and that can give an empty icon.
    if (icon.themeName && (!icon.ownName || QIcon::hasThemeIcon(QLatin1String(icon.themeName))))
        return QIcon::fromTheme(QLatin1String(icon.themeName));
    // The drawing's path is the resource folder plus its name and .svg, for example
    // :/icons/entrance-new.svg for NewEntrance.
    if (icon.ownName)
        return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon.ownName)));
    return QIcon();
}

} // namespace shell
