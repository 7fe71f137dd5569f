/*
 * Shows a dialog for typing one address filter, with an explanation chosen from a list kind and a
 * marker, and OK enabled only while the box holds text.
 */
#include "ui/settings/TdlgEditURLFilter.h"

#include "ui_TdlgEditURLFilter.h"

TdlgEditURLFilter::TdlgEditURLFilter(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdlgEditURLFilter>()) {
    ui->setupUi(this);
    // Empty text disables OK, so the dialog cannot be accepted with an empty filter once the box
    // has been edited.
    connect(ui->edURLFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui->btnOK->setEnabled(!text.isEmpty()); });
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgEditURLFilter::~TdlgEditURLFilter() = default;

// For example, Exclude with "[PL]" gives "All PAGE links MUST NOT contain any of the following
// characters, words or phrases. Separate each with a comma.". No kind, or a marker other than the
// three, gives an empty string.
QString TdlgEditURLFilter::Explanation(ListKind kind, const QString& marker) {
    if (kind == ListKind::None)
        return {};
    const bool include = kind == ListKind::Include;
    QString links;
    if (marker == "[AL]")
        links = "All links";
    else if (marker == "[PL]")
        links = "All PAGE links";
    else if (marker == "[RL]")
        links = "All RESOURCE links";
    else
        return {};
    return links + (include ? " MUST contain all" : " MUST NOT contain any") +
           " of the following characters, words or phrases. Separate each with a comma.";
}

void TdlgEditURLFilter::Prepare(ListKind kind, const QString& marker) {
    // An empty explanation leaves the label with the text it already has.
    const QString text = Explanation(kind, marker);
    if (!text.isEmpty())
        ui->Label1->setText(text);
}

QString TdlgEditURLFilter::FilterText() const { return ui->edURLFilter->text(); }

void TdlgEditURLFilter::SetFilterText(const QString& text) { ui->edURLFilter->setText(text); }
