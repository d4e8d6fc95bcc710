// Column titles of a DbGrid: a title that does not fit wraps onto a second line or is elided in the middle.
#pragma once

#include <QHeaderView>
#include <QStringList>

class QFontMetrics;

namespace ui {

// The horizontal header of a DbGrid. A title is shown whole on one line when its section is wide
// enough, else broken at a blank onto two lines, and only what still does not fit is shortened in
// the middle with "…": a title is never clipped at its edges. The header is as tall as its most
// wrapped title needs, so a grid whose titles all fit keeps a one-line header.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2;

    explicit GridHeader(QWidget* parent = nullptr);

    // The lines a title shows in the given text width: the whole title, or the title broken at
    // the blank that balances the lines best, each line still too wide elided in the middle.
    static QStringList fitTitle(const QString& title, const QFontMetrics& metrics, int width);
    // The narrowest text width that shows the title whole on at most two lines.
    static int titleWidth(const QString& title, const QFontMetrics& metrics);

    QString title(int logical) const;
    // The lines the section paints at its current width.
    QStringList shownLines(int logical) const;
    // The width the section's text gets at its current size (margins and the sort marker taken off).
    int textWidth(int logical) const;
    // The section width at which the title shows whole, with room for a sort marker.
    int fittingWidth(int logical) const;
    // The most lines any shown section paints.
    int lineCount() const;

    QSize sizeHint() const override;
    // Other titles after the model was reset may need another number of lines.
    void reset() override;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logical) const override;

private:
    // Tells the view to lay itself out again when the header's line count changed.
    void checkLines();
    // What a section of the given height gives to things other than its text.
    int overhead(int logical, int height, bool withSortMarker) const;
    // The header's height when its titles take the given number of lines.
    int heightFor(int lines) const;

    int m_lines = 1;
};

} // namespace ui
