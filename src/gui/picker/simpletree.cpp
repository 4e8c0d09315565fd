/*
 * Draws a listing as clickable lines of text and runs a nested event loop until the user answers.
 * SelectedFiles builds the window, make_canvas gives each line a tag and a click callback made
 * from its index, and clicker flips the entry and recolours the lines concerned. The callbacks
 * hold a reference to the caller's listing, so its entries must keep their places while the window
 * lives. A group is only a matter of position: a header owns the entries after it up to the next
 * header.
 */
#include "gui/picker/simpletree.hpp"

#include "gui/widgets/budget.hpp"
#include "gui/widgets/fixfont.hpp"
#include "gui/widgets/latin1.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace gui {

namespace {

constexpr double LEFT = 10;
constexpr double TOP = 10;
constexpr double PITCH = 15; // the line pitch, whatever the font

// The tree's window: owned by the main window, whose budgets it carries for its canvas; its close
// control runs `on_close`.
class TreeWindow : public QWidget, public SizeBudget {
  public:
    explicit TreeWindow(QWidget* parent)
        : QWidget(parent, Qt::Window), SizeBudget(budget_of(parent)) {}

    std::function<void()> on_close;

  protected:
    void closeEvent(QCloseEvent* event) override {
        // Refusing the event keeps the window alive and showing; on_close ends the loop, and
        // SelectedFiles then deletes the window itself.
        event->ignore();
        if (on_close)
            on_close();
    }
};

void colour(TextItem* item, const char* name) {
    if (item)
        item->setBrush(QColor(name));
}

const char* colour_of(int selected) { return selected ? "red" : "black"; }

QString tag_of(int i) { return QString::asprintf("Item%d", i); }

// A header passes its new state to every file entry of its group.
void toggle_group(TreeCanvas& canvas, picker::Listing& listing, int header) {
    // clicker has already flipped the header, so this is the new state.
    const int state = listing[header].selected;
    // With headers at 0 and 3, a click on 0 sets entries 1 and 2 and stops at 3. A header without
    // files changes nothing else.
    for (std::size_t j = header + 1; j < listing.size() && !listing[j].group; ++j) {
        listing[j].selected = state;
        colour(canvas.find_tag(tag_of(static_cast<int>(j))), colour_of(state));
    }
}

// An un-ticked file un-ticks its own header, the nearest one above it.
void untick_header(TreeCanvas& canvas, picker::Listing& listing, int file) {
    for (int j = file - 1; j >= 0; --j) {
        if (!listing[j].group)
            continue;
        if (listing[j].selected) {
            listing[j].selected = 0;
            colour(canvas.find_tag(tag_of(j)), "black");
        }
        // The search ends at the nearest header even if that was not ticked, so groups further up
        // are never touched.
        return;
    }
}

} // namespace

void TextItem::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton && on_click)
        (*on_click)();
}

TreeCanvas::TreeCanvas(QWidget* parent) : QGraphicsView(parent) {
    setScene(new QGraphicsScene(this));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundBrush(Qt::white);
}

int TreeCanvas::create_text(double x, double y, const QString& text, const QFont& font,
                            const QString& tag) {
    auto* item = new TextItem(text, tag);
    item->setFont(font);
    item->setBrush(QColor("black"));
    // An item's position is its top left corner, so half the height is taken off: a text 16 high
    // centred at y 25 is placed at 17. The font must be set before this, as the height depends on
    // it.
    item->setPos(x, y - item->boundingRect().height() / 2);
    // The scene takes ownership of the item; items_ only keeps pointers for the lookups.
    scene()->addItem(item);
    items_.push_back(item);
    // The size after the push is the id, so the first item gets 1, and item() subtracts 1 again.
    return static_cast<int>(items_.size());
}

TextItem* TreeCanvas::item(int id) const {
    if (id < 1 || id > static_cast<int>(items_.size()))
        return nullptr;
    return items_[id - 1];
}

TextItem* TreeCanvas::find_tag(const QString& tag) const {
    for (TextItem* item : items_)
        if (item->tag == tag)
            return item;
    return nullptr;
}

void TreeCanvas::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    reset_size(*this);
}

void TreeCanvas::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    reset_size(*this);
}

void reset_size(TreeCanvas& canvas) {
    // The canvas is the timer's context object, so a call still pending when the canvas is deleted
    // is dropped.
    QTimer::singleShot(
        0, &canvas, [view = &canvas] { view->setSceneRect(view->scene()->itemsBoundingRect()); });
}

TreeCanvas* make_canvas(QWidget* window, picker::Listing& listing, const suite::FontSpec& font) {
    auto* canvas = new TreeCanvas(window);
    const SizeBudget budget = budget_of(window);
    // A budget of 1000 by 700 gives a canvas of 800 by 600, which leaves room for the rest of the
    // window.
    canvas->frame_size = QSize(budget.maxw - 200, budget.maxh - 100);
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QFont text_font = qfont(font);
    for (std::size_t i = 0; i < listing.size(); ++i) {
        picker::SelectionItem& entry = listing[i];
        const QString text = QString::fromLatin1(entry.group ? "" : "    ") + latin1(entry.label);
        const int index = static_cast<int>(i);
        // The id is stored in the entry so that clicker can find the line again; entry 3 is
        // centred at y = 10 + 15 * 3 = 55.
        entry.canvas_item =
            canvas->create_text(LEFT, TOP + PITCH * index, text, text_font, tag_of(index));
        canvas->item(entry.canvas_item)->on_click =
            Command("clicker",
                    [canvas, &listing](const QVariantList& args, const QVariantMap&) {
                        clicker(*canvas, listing, args.at(0).toInt());
                    },
                    {index});
    }
    // The window's layout has to exist before this call, or the canvas is a child of the window
    // that no layout sizes.
    if (window->layout())
        window->layout()->addWidget(canvas);
    reset_size(*canvas);
    return canvas;
}

void clicker(TreeCanvas& canvas, picker::Listing& listing, int i) {
    picker::SelectionItem& entry = listing[i];
    // Any value other than 0 counts as ticked and becomes 0.
    entry.selected = entry.selected ? 0 : 1;
    colour(canvas.item(entry.canvas_item), colour_of(entry.selected));
    if (entry.group)
        toggle_group(canvas, listing, i);
    else if (!entry.selected)
        untick_header(canvas, listing, i);
}

picker::Listing* SelectedFiles(QWidget* parent, const QString& title, picker::Listing& listing,
                               std::optional<suite::FontSpec> font) {
    if (listing.empty())
        return nullptr;
    auto* window = new TreeWindow(parent);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);

    TreeCanvas* canvas = font ? make_canvas(window, listing, *font) : make_canvas(window, listing);
    QCoreApplication::processEvents();

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", window);
    auto* quit = new QPushButton("Quit", window);
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Only "OK" sets this to 1, so "Quit" and the close control share the nullptr result.
    int result = 0;
    QEventLoop loop;
    QObject::connect(ok, &QPushButton::clicked, &loop, [&] {
        result = 1;
        loop.quit();
    });
    QObject::connect(quit, &QPushButton::clicked, &loop, &QEventLoop::quit);
    window->on_close = [&loop] { loop.quit(); };

    window->show();
    canvas->setFocus();
    loop.exec();
    // Deletes the canvas and buttons too, while the loop that on_close refers to still exists.
    // After "Quit" the ticks already made stay in the caller's listing, since clicker writes to it
    // directly.
    delete window;
    return result == 1 ? &listing : nullptr;
}

} // namespace gui
