// 示例一：问候
// 在控制台上输出几行问候语，演示 main 函数、字符串常量和循环。
#include <cstdio>

int main() {
    const char* names[] = {"小明", "小红", "Velmora"};
    const int count = sizeof(names) / sizeof(names[0]);

    std::printf("你好，世界！\n");
    for (int i = 0; i < count; ++i) {
        std::printf("第 %d 位：欢迎你，%s！\n", i + 1, names[i]);
    }
    std::printf("共问候了 %d 位朋友。\n", count);
    return 0;
}
