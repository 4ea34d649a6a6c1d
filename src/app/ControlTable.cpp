#include "app/ControlTable.h"

#include "common/NumberFormat.h"

std::string ReadoutText(const TSliderRow& row, int position)
{
    return FloatToStrF(row.Value(position), row.ReadoutPrecision, row.ReadoutDigits);
}

std::string ButtonAccessibleName(const TButtonRow& row, std::string_view caption)
{
    if (caption == row.Design.Caption)
        return row.AccessibleName;
    const auto first = caption.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(caption.substr(first, caption.find_last_not_of(" \t\r\n") - first + 1));
}
