#include "curves/form2.h"
#include "ui_form2.h"

#include "toolkit/design.h"
#include "toolkit/messagebox.h"

Form2::Form2(DialogHost& host)
    : CurveDialog(host), ui_(std::make_unique<Ui::Form2>())
{
    setWindowFlags(Qt::Tool | Qt::WindowCloseButtonHint);
    ui_->setupUi(this);
    Connect(ui_->Text1, ui_->BackgroundOptionKoha, ui_->PictureOptionKoha, ui_->KohaCmdOK, ui_->KohaCmdCancel);
    PlaceClientArea(this, 5730, 3705);
}

Form2::~Form2() = default;

bool Form2::AcceptOrder()
{
    // Any non-empty text passes; the Draw command judges it.
    if (!ui_->Text1->text().isEmpty())
        return true;
    ShowMessage(this, "Level = 0!", MessageIcon::Error, "Option's curve Koha");
    ui_->Text1->setFocus();
    return false;
}
