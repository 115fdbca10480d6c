// 示例二：温度换算
// 打印摄氏度与华氏度的对照表，演示函数与浮点运算。
#include <cstdio>

static double CelsiusToFahrenheit(double c) {
    return c * 9.0 / 5.0 + 32.0;
}

int main() {
    std::printf("摄氏度    华氏度\n");
    for (int c = -20; c <= 100; c += 10) {
        std::printf("%6d    %6.1f\n", c, CelsiusToFahrenheit(c));
    }
    return 0;
}
