#pragma once

#include "curves/curvedialog.h"

#include <memory>

namespace Ui {
class Form2;
}

// The Koch curve's options dialog.
class Form2 final : public CurveDialog {
    Q_OBJECT

public:
    explicit Form2(DialogHost& host);
    ~Form2() override;

protected:
    bool AcceptOrder() override;

private:
    std::unique_ptr<Ui::Form2> ui_;
};
