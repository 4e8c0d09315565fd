// The session tree: the listing as indented text lines on a scrollable canvas, ticked by clicks.
#pragma once

#include "gui/widgets/command.hpp"
#include "picker/listing.hpp"
#include "suite/settings.hpp"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QString>

#include <optional>
#include <vector>

namespace gui {

// A text item that runs its bound callback on a click of mouse button 1.
class TextItem : public QGraphicsSimpleTextItem {
  public:
    TextItem(const QString& text, const QString& tag) : QGraphicsSimpleTextItem(text), tag(tag) {}

    QString tag;
    std::optional<Command> on_click;

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

// A canvas of tagged text items with integer ids (1, 2, ... in order of creation), whose scroll
// region follows its contents.
class TreeCanvas : public QGraphicsView {
  public:
    explicit TreeCanvas(QWidget* parent);

    // Draws `text` with its left edge at x and its vertical centre at y; returns the new id.
    int create_text(double x, double y, const QString& text, const QFont& font, const QString& tag);
    TextItem* item(int id) const;
    TextItem* find_tag(const QString& tag) const;

    // The size the canvas asks for, whatever its contents; it still grows with its window.
    QSize frame_size;
    QSize sizeHint() const override { return frame_size; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    std::vector<TextItem*> items_;
};

// Shows the listing in a window owned by `parent` and waits for "OK" or "Quit". Returns the
// same listing, ticks set in place, after "OK"; nullptr after "Quit", the close control, or at
// once for an empty listing. Not modal.
picker::Listing* SelectedFiles(QWidget* parent, const QString& title, picker::Listing& listing,
                               std::optional<suite::FontSpec> font = std::nullopt);

// Builds the canvas of `listing` into `window`, one line per entry.
TreeCanvas* make_canvas(QWidget* window, picker::Listing& listing,
                        const suite::FontSpec& font = suite::FontSpec{"Tahoma", 10});

// A click on entry i: ticks or un-ticks it, a header with its whole group; un-ticking a file
// also un-ticks its header.
void clicker(TreeCanvas& canvas, picker::Listing& listing, int i);

// Fits the scroll region to the items at the next idle moment.
void reset_size(TreeCanvas& canvas);

} // namespace gui
