/*
 * Shows the details of one open book in a frameless window and saves its bibliography entry, in
 * one of six citation styles, as an HTML file. An info click stores the active tab in InfoTab and
 * shows the window; the show event then has FormShow look the book up by that tab and fill the
 * panels. FormShow also keeps the loan and the six entry texts, which btnClick needs when a style
 * button is pressed later. Styles are known only by their index, so the button, entry and text
 * lists have to keep one common order.
 */
#include "reader/windows/FormInfoBuku.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "assets/WindowAssets.h"
#include "pages/RichText.h"
#include "service/Dialogs.h"

namespace library {

namespace {

constexpr int kWindowWidth = 560;
constexpr int kLabelWidth = 120;
constexpr int kRowHeight = 26;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// A colour of the window's layout: 24 bits, red in the low byte.
QColor colourOf(int value) {
    // The low byte comes first: 0x336699 gives red 0x99, green 0x66 and blue 0x33, the reverse of
    // how QRgb reads such a number.
    return {value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF};
}

// Sizes are in pixels, like the window's fixed widths and row heights, so text and boxes keep
// their proportions.
QFont windowFont(int pixelSize, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A panel: plain text (titles may hold anything) on a filled background.
QLabel* panel(QWidget* parent, const QString& caption, const QColor& colour) {
    auto* const label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    // A label leaves its background unpainted by default; without this the Window colour set below
    // would not show.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setFont(windowFont(13));
    label->setMinimumHeight(kRowHeight);
    return label;
}

// The two leading spaces serve as the left inset of the text; an empty value gives a blank panel.
QString caption(const std::string& value) {
    return QStringLiteral("  ") + QString::fromStdString(value);
}

}  // namespace

TFormInfoBuku::TFormInfoBuku(const std::map<std::string, TDetailBook>& openBooks, IDialogs& dialogs,
                             FileOpener openFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      openBooks_(openBooks),
      dialogs_(dialogs),
      openFile_(std::move(openFile)),
      runSaveDialog_([](QFileDialog& dialog) -> std::optional<QString> {
          // Cancelling and accepting without a file both come back as nullopt, so btnClick has one
          // case to handle. The emptiness test also guards constFirst, which must not be called on
          // an empty list.
          if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
              return std::nullopt;
          }
          return dialog.selectedFiles().constFirst();
      }) {
    setObjectName(QStringLiteral("FormInfoBuku"));
    setWindowTitle(QStringLiteral("Info Buku"));
    setFixedWidth(kWindowWidth);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, colourOf(kBackgroundColor));
    setPalette(background);

    auto* const title = new QWidget(this);
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setAutoFillBackground(true);
    // Child widgets inherit this palette: the caption takes its white from WindowText and the
    // close button from ButtonText.
    QPalette black = title->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    black.setColor(QPalette::ButtonText, Qt::white);
    title->setPalette(black);
    auto* const titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(10, 4, 6, 4);
    auto* const titleCaption = new QLabel(QStringLiteral("Info Buku"), title);
    titleCaption->setFont(windowFont(15, true));
    btnClose = new QToolButton(title);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFont(assets::iconFont(16));
    btnClose->setText(assets::iconText(U'\uF00D'));
    btnClose->setAutoRaise(true);
    btnClose->setToolTip(QStringLiteral("Tutup"));
    titleRow->addWidget(titleCaption);
    titleRow->addStretch();
    titleRow->addWidget(btnClose);

    auto* const rows = new QGridLayout;
    rows->setHorizontalSpacing(2);
    rows->setVerticalSpacing(2);
    // Each pair holds the address of a member pointer, so the loop below can create the value
    // panel and store it in its member.
    const std::pair<const char*, QLabel**> fields[] = {
        {"Judul", &panelJudul}, {"Penulis", &panelPenulis},    {"Penerbit", &panelPenerbit},
        {"ISBN", &panelISBN},   {"Tahun Terbit", &panelTahun}, {"Kategori", &panelKategori}};
    const char* const names[] = {"panelJudul", "panelPenulis", "panelPenerbit",
                                 "panelISBN",  "panelTahun",   "panelKategori"};
    int row = 0;
    // The row counter picks both the grid row and the object name, so names must follow the order
    // of fields: row 3 puts "ISBN" beside panelISBN.
    for (const auto& [name, value] : fields) {
        QLabel* const label =
            panel(this, QStringLiteral("  ") + QString::fromLatin1(name), kSilver);
        label->setFixedWidth(kLabelWidth);
        *value = panel(this, QString(), colourOf(kValueColor));
        (*value)->setObjectName(QString::fromLatin1(names[row]));
        (*value)->setWordWrap(true);
        rows->addWidget(label, row, 0);
        rows->addWidget(*value, row, 1);
        ++row;
    }

    auto* const listCaption = new QLabel(QStringLiteral("Daftar Pustaka"), this);
    listCaption->setFont(windowFont(14, true));
    auto* const buttons = new QGridLayout;
    const std::pair<const char*, const char*> styles[] = {
        {"btnMLA", "MLA Style"}, {"btnCHG", "Chicago Style"}, {"btnTRB", "Turabian Style"},
        {"btnAPA", "APA Style"}, {"btnHRV", "Harvard Style"}, {"btnIEE", "IEEE Style"}};
    // Same order as styles above: position i gives the button its caption, its member and the
    // index passed to btnClick.
    QPushButton** const targets[] = {&btnMLA, &btnCHG, &btnTRB, &btnAPA, &btnHRV, &btnIEE};
    for (std::size_t i = 0; i < std::size(styles); ++i) {
        auto* const button = new QPushButton(QString::fromLatin1(styles[i].second), this);
        button->setObjectName(QString::fromLatin1(styles[i].first));
        button->setFont(windowFont(13));
        button->setMinimumHeight(30);
        *targets[i] = button;
        // Three buttons to a row: i = 4, Harvard, lands in row 1, column 1.
        buttons->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
        // Once, here: connecting at every showing would save once per showing.
        connect(button, &QPushButton::clicked, this, [this, i] { btnClick(i); });
    }
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });

    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "daftar" becomes "daftar.html".
    SaveDialog->setDefaultSuffix(QStringLiteral("html"));
    SaveDialog->setNameFilter(QStringLiteral("HTML File (*.html)"));

    auto* const body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 12);
    body->setSpacing(8);
    body->addLayout(rows);
    body->addWidget(listCaption);
    body->addLayout(buttons);
    auto* const layout = new QVBoxLayout(this);
    // No margins out here, so the title strip reaches the window's edges; the body layout brings
    // its own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addLayout(body);
}

TFormInfoBuku::~TFormInfoBuku() = default;

// The order must match the entries list in FormShow and the indices given to btnClick, or a button
// would save another style's text.
std::array<QPushButton*, 6> TFormInfoBuku::styleButtons() const {
    return {btnMLA, btnCHG, btnTRB, btnAPA, btnHRV, btnIEE};
}

// The current tab is read at each click, not when connecting. The tab widget is captured by
// reference, so it must outlive the connection.
void TFormInfoBuku::connectInfoButton(QAbstractButton& btnInfo, QTabWidget& tabs) {
    connect(&btnInfo, &QAbstractButton::clicked, this,
            [this, &tabs] { btnInfoClick(tabs.currentWidget()); });
}

// Does nothing for a tab without an open book. The null test keeps a missing tab from matching a
// record whose TabSheet is null.
void TFormInfoBuku::btnInfoClick(QWidget* activeTab) {
    const bool holdsBook =
        std::any_of(openBooks_.begin(), openBooks_.end(), [activeTab](const auto& entry) {
            return activeTab != nullptr && entry.second.TabSheet == activeTab;
        });
    if (!holdsBook) {
        return;
    }
    // Set before show(), which delivers the show event at once and so runs FormShow on this tab.
    InfoTab = activeTab;
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
}

void TFormInfoBuku::showEvent(QShowEvent* event) {
    // Not when the window comes back from being minimised: only a new showing fills it.
    if (!event->spontaneous()) {
        if (const QScreen* const screen = QGuiApplication::primaryScreen()) {
            // The size must be settled before centring. On a free area of 1920 by 1080 from the
            // origin, a 560 by 400 window moves to (959 - 279, 539 - 199) = (680, 340).
            adjustSize();
            move(screen->availableGeometry().center() - rect().center());
        }
        FormShow();
    }
    QWidget::showEvent(event);
}

// Looks the book up afresh by its tab; without a tab or a matching book, the panels and kept texts
// stay as they are.
void TFormInfoBuku::FormShow() {
    if (InfoTab == nullptr) {
        return;
    }
    try {
        const auto found =
            std::find_if(openBooks_.begin(), openBooks_.end(),
                         [this](const auto& entry) { return entry.second.TabSheet == InfoTab; });
        if (found == openBooks_.end()) {
            return;
        }
        const TDetailBook& book = found->second;
        panelJudul->setText(caption(book.judul));
        panelPenulis->setText(caption(book.penulis));
        panelPenerbit->setText(caption(book.penerbit));
        panelISBN->setText(caption(book.isbn));
        panelTahun->setText(caption(book.tahun_terbit));
        panelKategori->setText(caption(book.kategori));
        const std::array<const std::string*, 6> entries = {
            &book.mla_style, &book.chicago_style, &book.turabian_style,
            &book.apa_style, &book.harvard_style, &book.ieee_style};
        const auto buttons = styleButtons();
        // Kept by loan rather than by tab, since a tab can be reused by another book; btnClick
        // checks this loan before saving.
        shownLoan_ = book.id_baca;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // An entry equal to kNotAvailable disables its button and clears its text, so nothing
            // of the book shown before stays behind.
            const bool available = *entries[i] != kNotAvailable;
            buttons[i]->setEnabled(available);
            StyleTexts[i] = available ? *entries[i] : std::string();
        }
    } catch (const std::exception& failure) {
        // Caught here because Qt does not support exceptions passing through its event handlers.
        dialogs_.error(std::string(kFillFailureTag) + failure.what());
    }
}

void TFormInfoBuku::btnClick(std::size_t style) {
    // The book shown has been returned meanwhile: its entries went with it.
    const bool stillOpen =
        std::any_of(openBooks_.begin(), openBooks_.end(),
                    [this](const auto& entry) { return entry.second.id_baca == shownLoan_; });
    // An empty loan means no book has filled the window yet, and it must not match a record whose
    // id is empty too.
    if (shownLoan_.empty() || !stillOpen) {
        return;
    }
    const std::optional<QString> chosen = runSaveDialog_(*SaveDialog);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    const QString& fileName = *chosen;
    // UTF-8 without a byte-order mark: every title and author survives. The entry's formatting
    // stays; nothing in it may run or load once the member's browser opens the file.
    const QByteArray bytes =
        QByteArray::fromStdString(pages::sanitizedRichText(StyleTexts.at(style))) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(fileName);
    // The steps run in order and stop at the first failure; a short write counts as one, and
    // commit is then never reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        dialogs_.error(kNotSavedText + fileName.toStdString() + " (" +
                       file.errorString().toStdString() + ")");
        return;
    }
    dialogs_.titledMessage(DialogKind::Information, kSavedTitle,
                           kSavedText + fileName.toStdString());
    // Reached only after a successful commit. fromLocalFile builds a proper file URL, so a space
    // or "#" in the name survives.
    openFile_(QUrl::fromLocalFile(fileName));
}

void TFormInfoBuku::btnCloseClick() {
    close();
}

}  // namespace library
