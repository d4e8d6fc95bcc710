// Names of the command ids.
#include "shell/base/command_id.h"

namespace shell {

// Each int from 0 up to kCommandCount - 1 is cast to a CommandId, so the list holds every id only
// while the enum's values run from 0 without gaps and kCommandCount matches their number.
QList<CommandId> allCommandIds() {
    QList<CommandId> ids;
    // Reserving the full count up front lets the loop append every id without growing the list
    // again.
    ids.reserve(kCommandCount);
    for (int i = 0; i < kCommandCount; ++i)
        ids << CommandId(i);
    return ids;
}

// Each name is the enumerator with its first letter lowered, for example NewSubscriberInEntrance
// gives newSubscriberInEntrance and PaymentsJournal gives paymentsJournal. A new command needs its
// case here, and its name must not repeat another command's, or the two can no longer be told
// apart by name.
QString commandName(CommandId id) {
    // No default: the compiler names any id left out here.
    switch (id) {
    case CommandId::Backup:
        return QStringLiteral("backup");
    case CommandId::Restore:
        return QStringLiteral("restore");
    case CommandId::Exit:
        return QStringLiteral("exit");
    case CommandId::NewEntrance:
        return QStringLiteral("newEntrance");
    case CommandId::DeleteEntrance:
        return QStringLiteral("deleteEntrance");
    case CommandId::EditEntrance:
        return QStringLiteral("editEntrance");
    case CommandId::NewSubscriber:
        return QStringLiteral("newSubscriber");
    case CommandId::DeleteSubscriber:
        return QStringLiteral("deleteSubscriber");
    case CommandId::EditSubscriber:
        return QStringLiteral("editSubscriber");
    case CommandId::Banner:
        return QStringLiteral("banner");
    case CommandId::ContractTemplate:
        return QStringLiteral("contractTemplate");
    case CommandId::TariffChange:
        return QStringLiteral("tariffChange");
    case CommandId::PrintEntrance:
        return QStringLiteral("printEntrance");
    case CommandId::MailNotices:
        return QStringLiteral("mailNotices");
    case CommandId::Contract:
        return QStringLiteral("contract");
    case CommandId::PaymentsJournal:
        return QStringLiteral("paymentsJournal");
    case CommandId::Disconnected:
        return QStringLiteral("disconnected");
    case CommandId::Debtors:
        return QStringLiteral("debtors");
    case CommandId::Overview:
        return QStringLiteral("overview");
    case CommandId::ManualPayment:
        return QStringLiteral("manualPayment");
    case CommandId::ScannerPayment:
        return QStringLiteral("scannerPayment");
    case CommandId::RegisterExport:
        return QStringLiteral("registerExport");
    case CommandId::PaymentImport:
        return QStringLiteral("paymentImport");
    case CommandId::Archives:
        return QStringLiteral("archives");
    case CommandId::ArchiveRegister:
        return QStringLiteral("archiveRegister");
    case CommandId::AcceptedFiles:
        return QStringLiteral("acceptedFiles");
    case CommandId::NewRequest:
        return QStringLiteral("newRequest");
    case CommandId::RequestJournal:
        return QStringLiteral("requestJournal");
    case CommandId::Tariffs:
        return QStringLiteral("tariffs");
    case CommandId::Benefits:
        return QStringLiteral("benefits");
    case CommandId::Cities:
        return QStringLiteral("cities");
    case CommandId::Streets:
        return QStringLiteral("streets");
    case CommandId::Firms:
        return QStringLiteral("firms");
    case CommandId::EquipmentTypes:
        return QStringLiteral("equipmentTypes");
    case CommandId::Employees:
        return QStringLiteral("employees");
    case CommandId::SubscriberList:
        return QStringLiteral("subscriberList");
    case CommandId::Calendar:
        return QStringLiteral("calendar");
    case CommandId::Calculator:
        return QStringLiteral("calculator");
    case CommandId::Help:
        return QStringLiteral("help");
    case CommandId::About:
        return QStringLiteral("about");
    case CommandId::Passwords:
        return QStringLiteral("passwords");
    case CommandId::Requisites:
        return QStringLiteral("requisites");
    case CommandId::Settings:
        return QStringLiteral("settings");
    case CommandId::PrintSelected:
        return QStringLiteral("printSelected");
    case CommandId::PrintMonths:
        return QStringLiteral("printMonths");
    case CommandId::NewSubscriberInEntrance:
        return QStringLiteral("newSubscriberInEntrance");
    case CommandId::DebtHistory:
        return QStringLiteral("debtHistory");
    case CommandId::AccountStatement:
        return QStringLiteral("accountStatement");
    case CommandId::RequestForEntrance:
        return QStringLiteral("requestForEntrance");
    case CommandId::Refresh:
        return QStringLiteral("refresh");
    }
    // Reached only for a value outside the enum. For example, CommandId(999) gives "999", so the
    // caller still gets a non-empty text it can show or log instead of a null string.
    return QString::number(int(id));
}

} // namespace shell
