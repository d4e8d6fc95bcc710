// The placeholders of the contract template and the values that replace them.
#pragma once

#include "platform/db/session.h"
#include "platform/errors/failure.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace contracts {

// A subscriber the contract was asked for is not in the register: "Абонент N не найден".
class NoSuchSubscriber : public errors::Failure {
public:
    explicit NoSuchSubscriber(qint64 account);
    qint64 account() const { return m_account; }

private:
    qint64 m_account;
};

// Text of the template and its value: the placeholders in the order the template is filled, then
// the phrases that leave a missing building out with its word (", корпус #Корпус#" empty).
using ContractField = QPair<QString, QString>;

// Every placeholder of the contract template, in the order they are replaced.
QStringList contractPlaceholders();

// Reads the subscriber (with the address of its entrance) and the company and gives each
// placeholder its value as the workstation shows it: dates in the short date format, the
// apartment with its letter, absent values empty. `companyId` 0 means the first company by id;
// a company id no longer stored falls back to the first company as well. No company at all
// leaves the requisites empty. Throws NoSuchSubscriber, or db::Error.
QList<ContractField> readContractFields(db::Session& session, qint64 account, int companyId = 0);

// The same for a subscriber not (or not as shown) in the register: the subscriber's values by the
// columns the contract reads (fio, seriya_pasporta, n_pasporta, kem_vidan, data_vidachi, city,
// street, n_dom_s_literoy, korpus, n_podezda, nlk, n_phone), as the subscriber window shows them.
QList<ContractField> contractFieldsOf(db::Session& session, const QVariantMap& subscriber, int companyId = 0);

} // namespace contracts
