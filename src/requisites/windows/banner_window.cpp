// BannerWindow "Текст на квитанции": one memo over the banner row, stored when the window closes.
#include "requisites/windows/banner_window.h"

#include "platform/db/changed_elsewhere.h"
#include "platform/db/dataset.h"
#include "platform/db/error.h"
#include "platform/ui/db_memo.h"
#include "platform/ui/guarded.h"
#include "requisites/core/requisites_statements.h"
#include "shell/core/workstation.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace requisites {

BannerWindow::BannerWindow(const shell::ShellContext& context)
    : WorkstationWindow(context, QStringLiteral("TForm27"), QStringLiteral("Текст на квитанции")) {
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    m_banner = std::make_unique<db::DataSet>(workstation().session(), kBannerSelectSql);
    m_banner->setKeyField(QStringLiteral("id_ban"));
    m_banner->setModifySql(kBannerModifySql);
    m_banner->setInsertSql(kBannerInsertSql);
    m_banner->setWriteTopic(db::Topic::None); // read when notices are printed, shown nowhere else
    m_banner->setOptionalFields({QStringLiteral("text_baner")});
    connect(m_banner.get(), &db::DataSet::failed, this, [this](const db::Error& e) { showError(e); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* memo = new ui::DbMemo(this);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->bind(m_banner.get(), QStringLiteral("text_baner"));
    connect(memo, &ui::DbMemo::errorOccurred, this, &BannerWindow::showFailure);
    layout->addWidget(memo);
    // A few lines of a notice's width at first; the operator may resize or maximise it.
    resize(memo->fontMetrics().averageCharWidth() * 80, memo->fontMetrics().lineSpacing() * 16);
}

BannerWindow::~BannerWindow() {
    deleteWidgets();
}

// An empty table gets a new row to type into; typing into the memo edits the one there is.
void BannerWindow::showEvent(QShowEvent* event) {
    ui::guarded(dialogs(), [&] {
        if (!m_banner->isOpen())
            m_banner->open();
        else if (m_banner->state() == db::DataSetState::Browse)
            m_banner->refresh();
        if (m_banner->isEmpty() && m_banner->state() == db::DataSetState::Browse)
            m_banner->append();
    });
    WorkstationWindow::showEvent(event);
}

// A pending change is stored; a new row nobody typed into is not. A banner another workstation
// created or changed meanwhile is not overwritten: the operator is told, and the window stays
// open on the text stored now.
void BannerWindow::done(int result) {
    try {
        if (m_banner->state() == db::DataSetState::Insert &&
            m_banner->fieldValue(QStringLiteral("text_baner")).toString().isEmpty())
            m_banner->cancel();
        else if (m_banner->state() == db::DataSetState::Edit || m_banner->state() == db::DataSetState::Insert)
            m_banner->post();
    } catch (const db::Error& e) {
        const bool changedElsewhere = db::isChangedElsewhere(e);
        if (changedElsewhere)
            showFailure(db::kChangedElsewhereText);
        else
            showError(e);
        m_banner->cancel();
        if (changedElsewhere) {
            try {
                m_banner->refresh();
                return;
            } catch (const db::Error& again) {
                showError(again);
            }
        }
    }
    WorkstationWindow::done(result);
}

} // namespace requisites
