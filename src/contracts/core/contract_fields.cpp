#include "contracts/core/contract_fields.h"

#include "contracts/core/contract_statements.h"
#include "platform/db/stored_building.h"

#include <QDate>

namespace contracts {

namespace {

// The subscriber's placeholders and the column of kContractSubscriberSql each one takes.
const char* const kSubscriberFields[][2] = {
    {"#Фамилия#", "fio"},
    {"#Паспорт серия#", "seriya_pasporta"},
    {"#Паспорт №#", "n_pasporta"},
    {"#Паспорт выдан#", "kem_vidan"},
    {"#Паспорт дата#", "data_vidachi"},
    {"#Город#", "city"},
    {"#Улица#", "street"},
    {"#Дом#", "n_dom_s_literoy"},
    {"#Корпус#", "korpus"},
    {"#Подъезд#", "n_podezda"},
    {"#Квартира#", "nlk"},
};

// The company's placeholders and their columns of korvel.dann.
const char* const kCompanyFields[][2] = {
    {"#ООО «Ваша организация»#", "nazvanie"},
    {"#ФИО#", "fio"},
    {"#INN#", "inn"},
    {"#KPP#", "kpp"},
    {"#rs#", "r_shet"},
    {"#ks#", "k_shet"},
    {"#bik#", "bik"},
    {"#adres#", "adres"},
    {"#Банк#", "bank"},
    {"#tel#", "tel"},
    {"#OGRN#", "ogrn"},
    {"#OKPO#", "okpo"},
};

const char* const kPhoneField[2] = {"#tel.a#", "n_phone"};

// The building with its word as the templates write it. An entrance without a building ("-",
// empty or NULL) leaves each of them out whole, so the contract reads "дом 7, подъезд 2", never
// "корпус -" or "корпус ," (the word processor takes the longest text found at a place, so
// these go before the placeholder alone).
const char* const kBuildingPhrases[] = {", корпус #Корпус#", ", корп. #Корпус#", " корпус #Корпус#",
                                        " корп. #Корпус#"};
const QString kBuildingPlaceholder = QStringLiteral("#Корпус#");

// The building's placeholder empty and its phrases left out when the entrance has none.
void leaveOutMissingBuilding(QList<ContractField>& fields, const QVariant& korpus) {
    if (db::hasBuilding(korpus))
        return;
    for (ContractField& f : fields)
        if (f.first == kBuildingPlaceholder)
            f.second.clear();
    for (const char* phrase : kBuildingPhrases)
        fields.append({QString::fromUtf8(phrase), QString()});
}

// A contract is written in Russian whatever the workstation's or the shell's language: its dates
// read "31.05.2010", never "31 May 2010" or "5/31/10".
QString contractDate(const QDate& date) {
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The value as the workstation shows it.
QString shown(const db::Result& r, int row, const char* column) {
    const int c = r.columnIndex(QString::fromLatin1(column));
    if (row < 0 || c < 0 || r.isNull(row, c))
        return QString();
    const QVariant v = r.value(row, c);
    if (v.typeId() == QMetaType::QDate)
        return contractDate(v.toDate());
    return r.text(row, c);
}

QString shownValue(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return contractDate(v.toDate());
    return v.toString();
}

// The company's row: the one chosen, else the first by id; no row when there is no company.
db::Result companyRow(db::Session& session, int companyId) {
    db::Result company;
    if (companyId > 0)
        company = session.read(kRequisitesByIdSql, {{QStringLiteral("id"), companyId}});
    if (company.isNull() || company.rowCount() == 0)
        company = session.read(kRequisitesFirstSql);
    return company;
}

} // namespace

NoSuchSubscriber::NoSuchSubscriber(qint64 account)
    : errors::Failure(QStringLiteral("Абонент %1 не найден").arg(account)), m_account(account) {}

QStringList contractPlaceholders() {
    QStringList out;
    for (const auto& f : kSubscriberFields)
        out << QString::fromUtf8(f[0]);
    for (const auto& f : kCompanyFields)
        out << QString::fromUtf8(f[0]);
    out << QString::fromUtf8(kPhoneField[0]);
    return out;
}

QList<ContractField> contractFieldsOf(db::Session& session, const QVariantMap& subscriber, int companyId) {
    const db::Result company = companyRow(session, companyId);
    const int row = company.rowCount() > 0 ? 0 : -1;
    QList<ContractField> out;
    for (const auto& f : kSubscriberFields)
        out.append({QString::fromUtf8(f[0]), shownValue(subscriber.value(QString::fromLatin1(f[1])))});
    for (const auto& f : kCompanyFields)
        out.append({QString::fromUtf8(f[0]), shown(company, row, f[1])});
    out.append({QString::fromUtf8(kPhoneField[0]),
                shownValue(subscriber.value(QString::fromLatin1(kPhoneField[1])))});
    leaveOutMissingBuilding(out, subscriber.value(QStringLiteral("korpus")));
    return out;
}

QList<ContractField> readContractFields(db::Session& session, qint64 account, int companyId) {
    const db::Result subscriber =
        session.read(kContractSubscriberSql, {{QStringLiteral("id_abonenta"), account}});
    if (subscriber.rowCount() == 0)
        throw NoSuchSubscriber(account);
    const db::Result company = companyRow(session, companyId);
    const int row = company.rowCount() > 0 ? 0 : -1;

    QList<ContractField> out;
    for (const auto& f : kSubscriberFields)
        out.append({QString::fromUtf8(f[0]), shown(subscriber, 0, f[1])});
    for (const auto& f : kCompanyFields)
        out.append({QString::fromUtf8(f[0]), shown(company, row, f[1])});
    out.append({QString::fromUtf8(kPhoneField[0]), shown(subscriber, 0, kPhoneField[1])});
    leaveOutMissingBuilding(out, subscriber.value(0, QStringLiteral("korpus")));
    return out;
}

} // namespace contracts
