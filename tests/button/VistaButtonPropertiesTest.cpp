#include "ButtonProbe.h"
#include "PropertyBag.h"

#include <gtest/gtest.h>

TEST(VistaButtonProperties, Smoke)
{
    VistaButton b;
    b.InitProperties("cmdTest");
    EXPECT_EQ(b.Caption(), "cmdTest");
}
