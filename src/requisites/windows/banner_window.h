// BannerWindow "Текст на квитанции": the banner text printed on every notice.
#pragma once

#include "shell/base/workstation_window.h"

#include <memory>

namespace db {
class DataSet;
}

namespace requisites {

class BannerWindow : public shell::WorkstationWindow {
    Q_OBJECT
public:
    explicit BannerWindow(const shell::ShellContext& context);
    ~BannerWindow() override;

    db::DataSet& banner() { return *m_banner; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    std::unique_ptr<db::DataSet> m_banner;
};

} // namespace requisites
