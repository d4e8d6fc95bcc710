// The subscriber card and its notice.
#include "subscribers/windows/subscriber_card.h"

#include "notices/core/notice_functions.h"
#include "platform/db/error.h"
#include "platform/db/session.h"
#include "platform/report/report.h"
#include "platform/report/ui/preview_dialog.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guarded.h"
#include "shell/core/workstation.h"
#include "subscribers/core/subscriber_lookup.h"
#include "subscribers/core/subscriber_statements.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace subscribers {

SubscriberCard::SubscriberCard(const shell::ShellContext& context)
    : shell::WorkstationWindow(context, QStringLiteral("TForm5"), QStringLiteral("Абонент")) {
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // lines and fields are parallel arrays, entry i of each being one grid row with the caption in
    // column 0 and the value in column 1; the loop bound of 7 must match both lengths.
    const std::pair<const char*, const char*> lines[] = {
        {"Label1", "Лицевой счет №"}, {"Label2", "абонент"}, {"Label3", "улица"},  {"Label4", "дом №"},
        {"Label8", "корп."},          {"Label5", "кв."},     {"Label6", "Телефон"}};
    const char* fields[] = {"id_abonenta", "fio", "street", "n_dom_s_literoy", "korpus", "nlk", "n_phone"};
    for (int i = 0; i < 7; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(lines[i].second), this);
        caption->setObjectName(QString::fromLatin1(lines[i].first));
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(fields[i]));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A value as long as the register allows (an apartment letter of 200 characters) must not
        // widen the card past the screen: the line keeps a readable width, shows what fits and
        // gives the whole value as its tip (and to the selection).
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The Ignored policy lets the layout shrink the label to nothing, so this minimum of 40
        // average character widths keeps a value readable.
        value->setMinimumWidth(value->fontMetrics().averageCharWidth() * 40);
        grid->addWidget(caption, i, 0);
        grid->addWidget(value, i, 1);
        // The keys are the lookup result's column names: lookUp fills each label with
        // m_found.value(0, key), so a field listed here must be one of its columns.
        m_values.insert(QString::fromLatin1(fields[i]), value);
        // All 14 captions and values go in one list so lookUp can hide or show them together.
        m_foundRows << caption << value;
    }
    m_notFound = new QLabel(QStringLiteral("Такого абонента или улицы в базе не зарегистрированно."), this);
    m_notFound->setObjectName(QStringLiteral("Label7"));
    top->addLayout(grid);
    top->addWidget(m_notFound);

    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setAutoDefault(false);
    // Both buttons have autoDefault off, so focus on "Извещение" never makes it the default: Enter
    // always closes the card rather than printing.
    ok->setDefault(true);
    m_notice = new QPushButton(QStringLiteral("Извещение"), this);
    m_notice->setObjectName(QStringLiteral("Button2"));
    m_notice->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(m_notice);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // printNotice runs wrapped by ui::guardedSlot with the window's dialogs, as its reading and
    // loading can fail.
    connect(m_notice, &QPushButton::clicked, this, ui::guardedSlot(dialogs(), [this] { printNotice(); }));
}

SubscriberCard::~SubscriberCard() {
    deleteWidgets();
}

void SubscriberCard::openFor(const QString& text) {
    // The statement follows the charging settings as they are now.
    if (!ui::guarded(dialogs(), [&] { lookUp(text); }))
        return;
    dialogs().showModal(this);
}

void SubscriberCard::lookUp(const QString& text) {
    settings::WorkstationSettings& s = workstationSettings();
    // Arrears mode and months per notice are read from the settings at each search, so a settings
    // change applies to the next one.
    m_found =
        SubscriberLookup::find(workstation().session(), text, s.chargingInArrears(), s.monthsPerNotice());
    const bool isFound = found();
    // Only row 0 fills the labels; found() only asks whether there is any row.
    setWindowTitle(isFound ? QStringLiteral("Абонент") : ui::kFailureCaption);
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        // Not found, every label and its tip is emptied, so nothing of an earlier subscriber stays
        // in the hidden labels.
        it.value()->setText(isFound ? m_found.value(0, it.key()).toString() : QString());
        // The tip is taken after setText, so it holds the whole value the narrowed label may cut.
        it.value()->setToolTip(it.value()->text());
    }
    for (QWidget* w : std::as_const(m_foundRows))
        w->setVisible(isFound);
    m_notice->setVisible(isFound);
    m_notFound->setVisible(!isFound);
}

// The notice of the subscriber on the card, through the template notice printing uses. A
// template that cannot be read, or data that cannot be, is reported, never passed over.
void SubscriberCard::printNotice() {
    // The button is hidden when nothing is found; this check also keeps row 0 of an empty result
    // from being read.
    if (!found())
        return;
    QString dir = workstation().reportDir();
    // Double notices use the same template name inside the "двойные" folder of the report
    // directory.
    if (workstationSettings().printDoubleNotices())
        dir = QDir(dir).filePath(QStringLiteral("двойные"));
    report::Report notice;
    if (!notice.load(QDir(dir).filePath(QStringLiteral("Квитанция.fr3")))) {
        dialogs().message(ui::kFailureCaption, notice.errorText());
        return;
    }
    db::Session& session = workstation().session();
    // The requisites are read once and given to the template under two dataset names.
    const db::Result requisites = session.read(sql::kNoticeRequisites);
    notice.setDataSet(QStringLiteral("frxDBDataset1"), m_found);
    notice.setDataSet(QStringLiteral("frxDBDataset2"), requisites);
    notice.setDataSet(QStringLiteral("frxDBDataset4"), requisites);
    notice.setDataSet(QStringLiteral("frxDBDataset3"), session.read(sql::kNoticeBanner));
    // The period text is wrapped in single quotes before it is set as the variable "mesy".
    notice.setVariable(QStringLiteral("mesy"),
                       QStringLiteral("'") + workstation().periodText() + QStringLiteral("'"));
    // The notice functions are installed on the report's data before prepare, so the template can
    // call them when the notice is built.
    notices::installNoticeFunctions(notice.data());
    auto* preview = new report::ui::PreviewDialog(notice.prepare(QStringLiteral("Извещение")), this);
    preview->setObjectName(QStringLiteral("NoticePreview"));
    // The preview deletes itself on close; the card keeps no pointer to it.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    ui::Dialogs& d = dialogs();
    preview->setErrorReporter([&d](QWidget*, const QString& text) { d.message(ui::kFailureCaption, text); });
    // The proposed name joins "Извещение ", the account and a space before the name: account 1024
    // gives "Извещение 1024 " followed by the fio.
    preview->setProposedFileName(QStringLiteral("Извещение ") +
                                 m_found.value(0, QStringLiteral("id_abonenta")).toString() +
                                 QLatin1Char(' ') + m_found.value(0, QStringLiteral("fio")).toString());
    // The chooser captures the preview pointer, which the preview itself owns through this
    // callback, and proposes its current file path.
    preview->setSaveFileChooser([&d, preview](QWidget*) {
        return d.saveFile(QStringLiteral("Сохранить в PDF"), QStringLiteral("PDF (*.pdf)"),
                          preview->proposedFilePath());
    });
    dialogs().showModal(preview);
}

} // namespace subscribers
