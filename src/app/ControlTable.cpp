/*
 * Formats a slider position as read-out text, using the row's arithmetic and digits.
 */
#include "app/ControlTable.h"

#include "common/NumberFormat.h"

std::string ReadoutText(const TSliderRow& row, int position)
{
    return FloatToStrF(row.Value(position), row.ReadoutPrecision, row.ReadoutDigits);
}
