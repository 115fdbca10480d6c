// 示例四：九九乘法表
// 用两层循环打印九九乘法表。
#include <cstdio>

int main() {
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= i; ++j) {
            std::printf("%d×%d=%-3d", j, i, i * j);
        }
        std::printf("\n");
    }
    return 0;
}
