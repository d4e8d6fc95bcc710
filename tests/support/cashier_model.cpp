// The random cashier's model.
#include "tests/support/cashier_model.h"

#include "notices/codes/notice_codes.h"
#include "platform/db/session.h"

#include <QStringList>

namespace testsupport {

using money::Money;

// Notices go in order, so index n in scan and recorded means a fixed notice: with two dues and
// olderNotices, 0 and 1 belong to 100200, 2 and 3 to 100201, and 4 is the other payee's; without
// olderNotices that one is 2.
CashierModel::CashierModel(Fixture& fixture, db::Session& session, const QList<Money>& dues,
                           bool olderNotices) {
    const Fixture::Place place = fixture.place(Money());
    for (int i = 0; i < dues.size(); ++i) {
        Fixture::Subscriber s = Fixture::subscriberIn(place);
        s.account = 100200 + i;
        s.apartment = i + 1;
        s.dolg = dues[i];
        fixture.subscriber(s);
        m_notices.append({s.account, dues[i], false});
        if (olderNotices)
            m_notices.append({s.account, dues[i] - Money::fromKopecks(10000), false});
    }
    m_notices.append({100200, Money::fromKopecks(50000), true});
    // Stores the taxpayer number and account that scan writes into every notice except the other
    // payee's.
    session.exec(QStringLiteral("insert into korvel.dann (inn, r_shet) values (:inn, :acc)"),
                 {{QStringLiteral("inn"), inn()}, {QStringLiteral("acc"), personalAcc()}});
}

QString CashierModel::scan(int n, bool qr, bool cut, QRandomGenerator& random) const {
    const Notice& notice = m_notices.at(n);
    QString text;
    // The other payee's notice is always written as a QR code, because the barcode text is built
    // only from inn().
    if (qr || notice.foreign) {
        // Written out in ASCII, as a scanner's keys type it; every field the notices carry.
        text = QStringLiteral("ST00012|Name=OOO DOMOFON|PersonalAcc=%1|BankName=BANK|BIC=044525225|"
                              "CorrespAcc=30101810400000000225|PayeeINN=%2|PersAcc=%3|Sum=%4|"
                              "PayerAddress=G,UL,1,,1")
                   .arg(personalAcc(), notice.foreign ? QStringLiteral("7707083893") : inn())
                   .arg(notice.account)
                   .arg(notice.amount.kopecks());
    } else {
        text = notices::paymentBarcodeTextForAmount(inn(), notice.account, notice.amount);
    }
    if (!cut)
        return text;
    // A QR cut keeps 1 to `last` characters, so it always ends before the PayerAddress field; a
    // barcode has no marker and keeps 1 to size-1 characters, so it is always shorter than the
    // whole.
    const qsizetype last = text.indexOf(QStringLiteral("|PayerAddress"));
    return text.left(random.bounded(int(last >= 0 ? last : text.size() - 1)) + 1);
}

void CashierModel::recorded(int n, bool repeat, Money amount) {
    ++m_recorded[n];
    if (repeat)
        ++m_repeats[n];
    // Summed by account, so a subscriber's older and current notices add into one paid total.
    m_paid[m_notices.at(n).account] += amount;
}

QString CashierModel::mismatch(db::Session& observer) const {
    QStringList wrong;
    int payments = 0;
    for (auto it = m_recorded.cbegin(); it != m_recorded.cend(); ++it) {
        payments += it.value();
        // Each notice may be recorded once plus once per confirmed repeat: recorded 3 times with 1
        // repeat gives 3 > 2 and is reported.
        if (it.value() > 1 + m_repeats.value(it.key()))
            wrong << QStringLiteral("notice %1 recorded %2 times, %3 repeats confirmed")
                         .arg(it.key())
                         .arg(it.value())
                         .arg(m_repeats.value(it.key()));
    }
    const db::Result counts =
        observer.exec(QStringLiteral("select count(*), count(k.oplata_id) from korvel.oplata o "
                                     "left join korvel.payment_keys k using (oplata_id)"));
    // The left join counts every payment in count(*) but only keyed ones in the second count, so
    // both must equal the model's total.
    if (counts.value(0, 0).toInt() != payments || counts.value(0, 1).toInt() != payments)
        wrong << QStringLiteral("the register holds %1 payments (%2 keyed), the model %3")
                     .arg(counts.value(0, 0).toInt())
                     .arg(counts.value(0, 1).toInt())
                     .arg(payments);
    const db::Result sums = observer.exec(QStringLiteral(
        "select a.id_abonenta, a.summa::text, coalesce((select sum(summa_platega) from korvel.oplata o "
        "where o.id_abonenta = a.id_abonenta), 0)::text from korvel.abonenti a order by 1"));
    for (int r = 0; r < sums.rowCount(); ++r) {
        const qint64 account = sums.value(r, 0).toLongLong();
        // An account the model never paid gets a default Money, which both register sums must
        // match.
        const Money model = m_paid.value(account);
        if (*Money::parse(sums.text(r, 1)) != model || *Money::parse(sums.text(r, 2)) != model)
            wrong << QStringLiteral("subscriber %1 paid %2, payments %3, the model %4")
                         .arg(account)
                         .arg(sums.text(r, 1), sums.text(r, 2), model.toString());
    }
    // Empty when nothing differs.
    return wrong.join(QStringLiteral("; "));
}

} // namespace testsupport
