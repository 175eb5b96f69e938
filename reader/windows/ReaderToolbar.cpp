#include "reader/windows/ReaderToolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "assets/WindowAssets.h"

namespace library {

namespace {

constexpr int kToolbarHeight = 71;
constexpr int kButtonSize = 28;
constexpr int kIconPixels = 16;
constexpr int kSearchBoxWidth = 84;
// The page box holds "page/count" of a book of thousands of pages, inside its frame and the
// line edit's own inner margins.
constexpr const char* kWidestPageText = "0000/0000";
constexpr int kPageBoxPadding = 12;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const char* hint,
                        bool iconGlyph = true) {
    auto* const button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    if (iconGlyph) {
        button->setFont(assets::iconFont(kIconPixels));
    } else {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
    // The caption is a glyph (or a lone letter): assistive technology reads the hint instead.
    button->setToolTip(QString::fromUtf8(hint));
    button->setAccessibleName(button->toolTip());
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAutoRaise(true);
    return button;
}

QToolButton* iconButton(QWidget* parent, const char* name, char32_t icon, const char* hint) {
    return toolButton(parent, name, assets::iconText(icon), hint);
}

int pageBoxWidth(const QLineEdit& box) {
    const QMargins margins = box.textMargins();
    return box.fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestPageText)) +
           margins.left() + margins.right() + kPageBoxPadding;
}

// A captioned group whose controls sit in one row.
QHBoxLayout* group(QHBoxLayout* toolbar, QWidget* parent, const QString& caption,
                   QGroupBox** created = nullptr) {
    auto* const box = new QGroupBox(caption, parent);
    auto* const row = new QHBoxLayout(box);
    row->setContentsMargins(2, 2, 2, 4);
    row->setSpacing(2);
    toolbar->addWidget(box);
    if (created != nullptr) {
        *created = box;
    }
    return row;
}

}  // namespace

ReaderToolbar buildReaderToolbar(QWidget* parent) {
    ReaderToolbar t;
    t.PanelToolbar = new QWidget(parent);
    t.PanelToolbar->setObjectName(QStringLiteral("PanelToolbar"));
    t.PanelToolbar->setFixedHeight(kToolbarHeight);
    QWidget* const panel = t.PanelToolbar;
    // Tight margins: every group fits a window on a 1280 pixel wide screen.
    auto* const toolbar = new QHBoxLayout(panel);
    toolbar->setContentsMargins(2, 2, 2, 2);
    toolbar->setSpacing(1);

    t.btnReturn = iconButton(panel, "btnReturn", U'\uF2F5', "Tutup Buku Dan Kembalikan Ke Rak");
    group(toolbar, panel, QStringLiteral("Selesai Baca"))->addWidget(t.btnReturn);

    t.btnInfo = iconButton(panel, "btnInfo", U'\uF02D', "Info Buku dan Daftar Pustaka");
    group(toolbar, panel, QStringLiteral("Info Buku"))->addWidget(t.btnInfo);

    t.cmbZoom = new QComboBox(panel);
    t.cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    t.cmbZoom->addItems({QStringLiteral("Default"), QStringLiteral("Fith Width"),
                         QStringLiteral("100%"), QStringLiteral("200%")});
    t.cmbZoom->setToolTip(QStringLiteral("Ubah Perbesaran Halaman"));
    // AT-SPI reads a combo box by its current item and labels it with its group's caption;
    // other platforms read this name.
    t.cmbZoom->setAccessibleName(QStringLiteral("Zoom"));
    group(toolbar, panel, QStringLiteral("Zoom"))->addWidget(t.cmbZoom);

    t.CheckAutoPage = new QCheckBox(QStringLiteral("Otomatis"), panel);
    t.CheckAutoPage->setObjectName(QStringLiteral("CheckAutoPage"));
    t.CheckAutoPage->setToolTip(QStringLiteral("Scroll Untuk Berpindah Halaman"));
    group(toolbar, panel, QStringLiteral("Scroll Mode"))->addWidget(t.CheckAutoPage);

    t.btnPrevious = iconButton(panel, "btnPrevious", U'\uF053', "Ke Halaman Sebelumnya");
    t.edPage = new QLineEdit(panel);
    t.edPage->setObjectName(QStringLiteral("edPage"));
    t.edPage->setAlignment(Qt::AlignCenter);
    t.edPage->setToolTip(QStringLiteral("Ketik Nomor Halaman Lalu Enter (Ctrl+G)"));
    t.edPage->setFixedWidth(pageBoxWidth(*t.edPage));
    t.edPage->setAccessibleName(QStringLiteral("Halaman"));
    t.btnNext = iconButton(panel, "btnNext", U'\uF054', "Ke Halaman Selanjutnya");
    QHBoxLayout* const navigation = group(toolbar, panel, QStringLiteral("Navigasi Halaman"));
    navigation->addWidget(t.btnPrevious);
    navigation->addWidget(t.edPage);
    navigation->addWidget(t.btnNext);
    // The toolbar is full on a laptop's screen: the window puts this one at the start of the
    // reader's tab row, above where the panel opens.
    t.btnNavigationPanel = iconButton(panel, "btnNavigationPanel", U'\uF03A',
                                      "Daftar Isi, Bookmark dan Hasil Pencarian (F9)");
    t.btnNavigationPanel->setCheckable(true);
    t.btnNavigationPanel->setEnabled(false);

    t.btnTextSelect = iconButton(panel, "btnTextSelect", U'\uF246', "Aktifkan Pemilihan Teks");
    group(toolbar, panel, QStringLiteral("Pilih Teks"))->addWidget(t.btnTextSelect);

    t.AnnotView = new QCheckBox(QStringLiteral("Tampilkan Anotasi"), panel);
    t.AnnotView->setObjectName(QStringLiteral("AnnotView"));
    t.AnnotView->setToolTip(QStringLiteral("Tampil / Sembunyikan Anotasi"));
    t.btnAnnotHighlight = toolButton(panel, "btnAnnotHighlight", QStringLiteral("H"),
                                     "Aktifkan Mode Highlight", false);
    t.btnAnnotRect = iconButton(panel, "btnAnnotRect", U'\uF0C8', "Aktifkan Anotasi Kotak");
    t.btnAnnotPen = iconButton(panel, "btnAnnotPen", U'\uF304', "Aktifkan Anotasi Pulpen");
    t.btnAnnotText = iconButton(panel, "btnAnnotText", U'\uF249', "Aktifkan Anotasi Komentar");
    t.btnAnnotDelete = iconButton(panel, "btnAnnotDelete", U'\uF1F8',
                                  "Hapus Anotasi Yang Telah Dibuat ( Dobel Klik Pada Anotasi)");
    t.btnAnnotSettings = iconButton(panel, "btnAnnotSettings", U'\uF53F', "Setting Warna Anotasi");
    QHBoxLayout* const annotations = group(toolbar, panel, QStringLiteral("Anotasi"));
    for (QWidget* const control :
         {static_cast<QWidget*>(t.AnnotView), static_cast<QWidget*>(t.btnAnnotHighlight),
          static_cast<QWidget*>(t.btnAnnotRect), static_cast<QWidget*>(t.btnAnnotPen),
          static_cast<QWidget*>(t.btnAnnotText), static_cast<QWidget*>(t.btnAnnotDelete),
          static_cast<QWidget*>(t.btnAnnotSettings)}) {
        annotations->addWidget(control);
    }

    t.edSearch = new QLineEdit(panel);
    t.edSearch->setObjectName(QStringLiteral("edSearch"));
    t.edSearch->setToolTip(QStringLiteral("Lakukan Pencarian Kata"));
    t.edSearch->setFixedWidth(kSearchBoxWidth);
    t.edSearch->setAccessibleName(QStringLiteral("Cari di buku"));
    t.btnSearchPrevious = iconButton(panel, "btnSearchPrevious", U'\uF077', "");
    t.btnSearchNext = iconButton(panel, "btnSearchNext", U'\uF078', "");
    // No hint on these two, but assistive technology still needs a name for the glyph.
    t.btnSearchPrevious->setAccessibleName(QStringLiteral("Cari Sebelumnya"));
    t.btnSearchNext->setAccessibleName(QStringLiteral("Cari Selanjutnya"));
    QHBoxLayout* const search = group(toolbar, panel, QStringLiteral("Pencarian"));
    search->addWidget(t.edSearch);
    search->addWidget(t.btnSearchPrevious);
    search->addWidget(t.btnSearchNext);
    // How far a long scan has come; shown only while one runs. The toolbar is full on a laptop's
    // screen: the window places it where there is room (beside the reader's tabs).
    t.lblSearchProgress = new QLabel(panel);
    t.lblSearchProgress->setObjectName(QStringLiteral("lblSearchProgress"));
    t.lblSearchProgress->setContentsMargins(8, 0, 8, 0);
    t.lblSearchProgress->hide();

    QHBoxLayout* const bookmark =
        group(toolbar, panel, QStringLiteral("Bookmark"), &t.GroupBookmark);
    // The group's caption already says it: on a laptop's screen there is no room for the word
    // twice, so its label is kept but not shown.
    auto* const bookmarkLabel = new QLabel(QStringLiteral("Bookmark"), panel);
    bookmarkLabel->setObjectName(QStringLiteral("lblBookmark"));
    bookmark->addWidget(bookmarkLabel);
    bookmarkLabel->hide();
    t.btnBookmark = iconButton(panel, "btnBookmark", U'\uF02E', "Bookmark Buku Ini (Ctrl+D)");
    bookmark->addWidget(t.btnBookmark);

    toolbar->addStretch(1);
    return t;
}

}  // namespace library
