// The registration window's controls: where they sit, their captions, items and tab order.
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

#include "account/AccountTexts.h"
#include "account/FormRegistrasi.h"
#include "assets/WindowAssets.h"

namespace library {

namespace {

constexpr int kFieldHeight = 26;
// A private-use code point, which shows as a cross only in the icon font set on btnClose.
constexpr char32_t kCircledCrossGlyph = 0xF057;
// Passwords show as "*", whatever the style's own mask character.
const QString kStarMask = QStringLiteral("lineedit-password-character: 42;");

QFont windowFont(int pixelSize, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QLabel* caption(const QString& text, QWidget* parent, int x, int y, int width = 300) {
    auto* const label = new QLabel(text, parent);
    label->setGeometry(x, y, width, 18);
    return label;
}

// Returns the control with its own type, so creating, naming and placing it fit in one expression.
// The object name is more than a label: validation uses it to find the control to focus.
template <typename Control>
Control* place(Control* control, const char* name, int x, int y, int width,
               int height = kFieldHeight) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, width, height);
    return control;
}

QComboBox* dropDownList(const char* name, QWidget* parent, int x, int y, int width) {
    // Not editable: a drop-down list without free text.
    return place(new QComboBox(parent), name, x, y, width);
}

QScrollArea* scrollBox(const char* name, QWidget* parent, const QRect& geometry,
                       int contentHeight) {
    auto* const box = new QScrollArea(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An ever-present bar keeps the usable width constant, which the fixed content width below
    // relies on.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* const content = new QWidget;
    // The content must fit beside the scroll bar, as there is no horizontal bar to reach hidden
    // parts. With a 16-pixel bar, a box 401 wide gets content 381 wide, and the left box's fields
    // end at 8 + 360 = 368.
    content->setFixedSize(geometry.width() - box->verticalScrollBar()->sizeHint().width() - 4,
                          contentHeight);
    // The content is created without a parent; the scroll area takes ownership of it here.
    box->setWidget(content);
    return box;
}

}  // namespace

// Called once by the constructor, before it connects signals. The boxes must exist before the two
// builders fill them, and the tab order and the wheel filters need the finished controls, so they
// come last.
void TFormRegistrasi::buildForm() {
    setFont(windowFont(12));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The window is frameless, so this strip and its button stand in for the system's title bar.
    auto* const titleStrip = new QWidget(this);
    titleStrip->setObjectName(QStringLiteral("PanelTitle"));
    titleStrip->setGeometry(0, 0, width(), 27);
    titleStrip->setAutoFillBackground(true);
    QPalette black = titleStrip->palette();
    black.setColor(QPalette::Window, Qt::black);
    titleStrip->setPalette(black);
    btnClose = place(new QPushButton(assets::iconText(kCircledCrossGlyph), titleStrip), "btnClose",
                     width() - 27, 0, 27, 27);
    btnClose->setFont(assets::iconFont(16));
    btnClose->setFlat(true);
    // Keeps the close button out of keyboard focus, so Tab does not reach it and Space cannot
    // press it.
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton { color: white; border: none; }"
                       "QPushButton:hover { color: #d0d0d0; }"));

    auto* const title = new QLabel(QStringLiteral("Registrasi Akun Keanggotaan Anda"), this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    title->setFont(windowFont(20, true));
    title->setGeometry(16, 34, 753, 32);

    // The last argument is the content height and must reach past the lowest control: 528 + 26 =
    // 554 of 570 on the left, 476 + 26 = 502 of 516 on the right. A new row at the bottom needs a
    // larger value, or it is cut off.
    ScrollBox1 = scrollBox("ScrollBox1", this, QRect(16, 72, 401, 326), 570);
    // The right edge is 431 + 338 = 769, which leaves the same 16-pixel margin in the 785-pixel
    // window as on the left.
    ScrollBox2 = scrollBox("ScrollBox2", this, QRect(431, 72, 338, 326), 516);
    buildLeftBox();
    buildRightBox();

    auto* const notice = new QLabel(
        QStringLiteral(
            "Data - data yang anda isikan dihalaman ini akan digunakan untuk kepentingan "
            "analisa dan laporan data statistik terkait minat baca masyarakat, beserta "
            "bidang baca yang diminati oleh sebagian besar pembaca, sehingga kami dapat "
            "memberikan layanan yang lebih baik lagi untuk anda."),
        this);
    notice->setObjectName(QStringLiteral("LabelNotice"));
    notice->setFont(windowFont(10, false, true));
    notice->setWordWrap(true);
    notice->setGeometry(16, 408, 560, 72);

    btnKirim = place(new QPushButton(QStringLiteral("Kirim Registrasi*"), this), "btnKirim", 600,
                     424, 169, 40);
    btnKirim->setFont(windowFont(14, true));

    // One dialog, owned by the window, serves both photo buttons and accepts a single existing
    // file.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setNameFilters(
        {QStringLiteral("JPG File (*.jpg)"), QStringLiteral("PNG File (*.png)")});

    setTabOrder();
    watchWheelIn(ScrollBox1);
    watchWheelIn(ScrollBox2);
}

// Controls are created in the order validation visits them; they are placed by their captions.
void TFormRegistrasi::buildLeftBox() {
    QWidget* const box = ScrollBox1->widget();
    constexpr int x = 8;
    constexpr int full = 360;
    constexpr int half = 172;
    // Gives 8 + 172 + 16 = 196, and 196 + 172 = 368 is also where a full-width field ends, so
    // paired and single fields line up.
    constexpr int rightHalf = x + half + 16;

    caption(QStringLiteral("Nama Lengkap"), box, x, 8);
    caption(QStringLiteral("Jenis Kelamin"), box, x, 64);
    caption(QStringLiteral("No. Identitas"), box, x, 120, half);
    caption(QStringLiteral("Jenis Identitas"), box, rightHalf, 120, half);
    caption(QStringLiteral("Tempat Lahir"), box, x, 176, half);
    caption(QStringLiteral("Tanggal Lahir"), box, rightHalf, 176, half);
    caption(QStringLiteral("Alamat Lengkap"), box, x, 232);
    // The region captions are only 80 wide, to leave room for the request labels on the same rows.
    caption(QStringLiteral("Provinsi"), box, x, 340, 80);
    caption(QStringLiteral("Kota"), box, x, 396, 80);
    caption(QStringLiteral("Kecamatan"), box, x, 452, 80);
    caption(QStringLiteral("Kelurahan"), box, x, 508, 80);

    rdPria = place(new QRadioButton(QStringLiteral("Pria"), box), "rdPria", x, 84, 80);
    // Agrees with the initial "L" in Gender. No handler runs here, as the constructor connects the
    // toggled signals later.
    rdPria->setChecked(true);
    // Sharing the parent with rdPria makes the two buttons exclude each other.
    rdWanita = place(new QRadioButton(QStringLiteral("Wanita"), box), "rdWanita", x + 96, 84, 96);
    edKotaLahir = place(new QLineEdit(box), "edKotaLahir", x, 196, half);
    edName = place(new QLineEdit(box), "edName", x, 28, full);
    edNoIdent = place(new QLineEdit(box), "edNoIdent", x, 140, half);
    cmbKecamatan = dropDownList("cmbKecamatan", box, x, 472, full);
    cmbKelurahan = dropDownList("cmbKelurahan", box, x, 528, full);
    cmbKota = dropDownList("cmbKota", box, x, 416, full);
    cmbKTP = dropDownList("cmbKTP", box, rightHalf, 140, half);
    cmbKTP->addItems({QStringLiteral("KTP"), QStringLiteral("SIM"), QStringLiteral("Kartu Pelajar"),
                      QStringLiteral("Lainnya")});
    cmbKTP->setCurrentIndex(0);
    cmbProvinsi = dropDownList("cmbProvinsi", box, x, 360, full);
    dateTglLahir =
        place(new QDateEdit(QDate(1990, 1, 1), box), "dateTglLahir", rightHalf, 196, half);
    dateTglLahir->setCalendarPopup(true);
    // Affects the display only; the payload formats the date on its own.
    dateTglLahir->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edAlamat = place(new QPlainTextEdit(box), "edAlamat", x, 252, full, 72);
    // Tab moves on to the next control and does not put a tab character into the address.
    edAlamat->setTabChangesFocus(true);

    // The index is the level number the whole cascade uses, from province (0) to sub-district (3).
    // The task names below must keep the same order, because an answer finds its list through
    // them.
    const std::array<QComboBox*, kRegionLevels> lists{cmbProvinsi, cmbKota, cmbKecamatan,
                                                      cmbKelurahan};
    const std::array<const char*, kRegionLevels> tasks{"provinsiRequest", "kotaRequest",
                                                       "kecamatanRequest", "kelurahanRequest"};
    for (int level = 0; level < kRegionLevels; ++level) {
        RegionLevel& region = levels_.at(static_cast<std::size_t>(level));
        region.taskName = tasks.at(static_cast<std::size_t>(level));
        region.list = lists.at(static_cast<std::size_t>(level));
        region.label = new QLabel(QString::fromLatin1(account_texts::kRequestingData), box);
        region.label->setObjectName(QStringLiteral("Label%1").arg(level + 1));
        region.label->setFont(windowFont(10, false, true));
        // Sits beside the level's caption, which ends at x + 80. The rows are 56 apart: level 0 is
        // at 340 and level 3 at 340 + 168 = 508, so moving a caption means changing this formula
        // too.
        region.label->setGeometry(x + 88, 340 + 56 * level, 200, 18);
        region.label->hide();
    }
}

void TFormRegistrasi::buildRightBox() {
    QWidget* const box = ScrollBox2->widget();
    constexpr int x = 8;
    constexpr int full = 296;
    // Path field, gap and button together fill a full row: 256 + 8 + 32 = 296.
    constexpr int path = 256;

    caption(QStringLiteral("E-mail"), box, x, 8);
    caption(QStringLiteral("No. Telepon/Handphone"), box, x, 64);
    caption(QStringLiteral("Kata Sandi"), box, x, 120);
    caption(QStringLiteral("Ketik Ulang Kata Sandi"), box, x, 176);
    caption(QStringLiteral("Asal Instansi/Sekolah"), box, x, 232);
    caption(QStringLiteral("Pendidikan Terakhir"), box, x, 288);
    caption(QStringLiteral("Pekerjaan"), box, x, 344);
    caption(QStringLiteral("Upload Foto Tanda Pengenal"), box, x, 400);
    caption(QStringLiteral("Foto Profil"), box, x, 456);

    // Stays empty here; FormShow fills it from the partner settings at each showing.
    cmbPekerjaan = dropDownList("cmbPekerjaan", box, x, 364, full);
    cmbPendidikan = dropDownList("cmbPendidikan", box, x, 308, full);
    // Exactly these texts, trailing blanks included: they are sent as they are.
    cmbPendidikan->addItems({QStringLiteral("Sekolah Dasar / Sederajat"),
                             QStringLiteral("Sekolah Menengah Pertama / Sederajat"),
                             QStringLiteral("Sekolah Menengah Atas / Sederajat "),
                             QStringLiteral("Diploma 1 "), QStringLiteral("Diploma 2"),
                             QStringLiteral("Diploma 3"), QStringLiteral("Diploma 4"),
                             QStringLiteral("Politeknik"), QStringLiteral("Strata 1 "),
                             QStringLiteral("Strata 2"), QStringLiteral("Strata 3")});
    // Clears the selection that adding the items made, so the window starts without an education
    // level chosen.
    cmbPendidikan->setCurrentIndex(-1);
    edEmail = place(new QLineEdit(box), "edEmail", x, 28, full);
    edEmail->setToolTip(
        QStringLiteral("E-mail ini digunakan untuk mengakses akun perpustakaan anda"));
    edFoto = place(new QLineEdit(box), "edFoto", x, 420, path);
    // Read-only, so the path can come only from the file dialog and not from typing.
    edFoto->setReadOnly(true);
    btnFoto = place(new QPushButton(QStringLiteral("..."), box), "btnFoto", x + path + 8, 420, 32);
    edFotoProfil = place(new QLineEdit(box), "edFotoProfil", x, 476, path);
    edFotoProfil->setReadOnly(true);
    btnFotoProfil =
        place(new QPushButton(QStringLiteral("..."), box), "btnFotoProfil", x + path + 8, 476, 32);
    edInstansi = place(new QLineEdit(box), "edInstansi", x, 252, full);
    edPass1 = place(new QLineEdit(box), "edPass1", x, 140, full);
    edPass1->setEchoMode(QLineEdit::Password);
    edPass1->setStyleSheet(kStarMask);
    edPass1->setToolTip(
        QStringLiteral("Kata sandi yang digunakan untuk mengakses perpustakaan ini"));
    edPass2 = place(new QLineEdit(box), "edPass2", x, 196, full);
    edPass2->setEchoMode(QLineEdit::Password);
    edPass2->setStyleSheet(kStarMask);
    edPass2->setToolTip(QStringLiteral("Ketik ulang kata sandi anda"));
    edTelepon = place(new QLineEdit(box), "edTelepon", x, 84, full);
    // Accepts digits or nothing: "0812" can be typed, while the "+" of "+62" is refused. The
    // validator belongs to the field and is deleted with it.
    edTelepon->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edTelepon));
}

void TFormRegistrasi::setTabOrder() {
    // Follows the layout on screen, left box, right box, then the send button, and not the order
    // of creation. A new control has to be added here to get its place in the sequence.
    QWidget* const order[] = {edName,       rdPria,       rdWanita,      edNoIdent,    cmbKTP,
                              edKotaLahir,  dateTglLahir, edAlamat,      cmbProvinsi,  cmbKota,
                              cmbKecamatan, cmbKelurahan, edEmail,       edTelepon,    edPass1,
                              edPass2,      edInstansi,   cmbPendidikan, cmbPekerjaan, edFoto,
                              btnFoto,      edFotoProfil, btnFotoProfil, btnKirim};
    // Links neighbours from front to back, as Qt expects for a chain. The 24 entries make 23
    // pairs, and the i + 1 bound keeps order[i + 1] inside the array.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
}

}  // namespace library
