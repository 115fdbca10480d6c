// 示例五：素数筛
// 用埃拉托斯特尼筛法找出 200 以内的全部素数，每行输出十个。
// 演示数组、嵌套循环和格式化输出。
#include <cstdio>

int main() {
    const int limit = 200;
    bool composite[limit + 1] = {};

    for (int i = 2; i * i <= limit; ++i) {
        if (!composite[i]) {
            for (int j = i * i; j <= limit; j += i) {
                composite[j] = true;
            }
        }
    }

    int found = 0;
    for (int n = 2; n <= limit; ++n) {
        if (!composite[n]) {
            std::printf("%5d", n);
            if (++found % 10 == 0) {
                std::printf("\n");
            }
        }
    }
    std::printf("\n%d 以内共有 %d 个素数。\n", limit, found);
    return 0;
}
