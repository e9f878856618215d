#include "curves/form4.h"
#include "ui_form4.h"

#include "toolkit/dialoghost.h"
#include "toolkit/design.h"
#include "toolkit/messagebox.h"

Form4::Form4(DialogHost& host)
    : CurveDialog(host), ui_(std::make_unique<Ui::Form4>())
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui_->setupUi(this);
    Connect(ui_->Text1, ui_->BackgroundOptionHilbert, ui_->PictureOptionHilbert, ui_->HilbertCmdOK, ui_->HilbertCmdCancel);
    PlaceClientArea(this, 5490, 3165);
}

Form4::~Form4() = default;

bool Form4::AcceptOrder()
{
    const std::optional<double> order = host_.ReadTypedNumber(ui_->Text1->text());
    if (order && *order >= 1 && *order <= 8)
        return true;
    ShowMessage(this, "Order 1 to 8!", MessageIcon::Information, "Option's curve Hilbert...");
    return false;
}
