// Every text the program shows, in one place. The source is UTF-8; the compiler turns
// each literal into GBK (code page 936) bytes, converted to UTF-16 through code page 936
// where they are shown, so they read the same on every Windows.
#pragma once

namespace texts {

// The main window.
inline constexpr char label_text[] = "文本文件";
inline constexpr char browse_button[] = "浏览";
inline constexpr char process_button[] = "处理";
inline constexpr char drop_supported[] = "支持文件拖放";

// Starting a job.
inline constexpr char job_launched[] = "\r\n -开始读入文件...";
inline constexpr char job_busy[] = "错误-正在处理上一个文件,请稍候...";
// No thread could be started for the job: nothing runs, the next click may try again.
inline constexpr char job_not_started[] = "错误-无法开始处理,请重试...";

// The job.
inline constexpr char empty_path[] = "错误-文件路径不能为空";
inline constexpr char empty_file[] = "这系个空文件";
inline constexpr char file_read[] = "文件读入完成...";
inline constexpr char filter_started[] = "开始去除重复,请等待...";
inline constexpr char line_count[] = "原文件行数:";
inline constexpr char kept_count[] = "处理后行数:";
inline constexpr char filter_time[] = "去除重复用时:";
inline constexpr char milliseconds[] = "毫秒\r\n";
inline constexpr char write_started[] = "\r\n -开始写出文件...";
inline constexpr char write_failed[] = "文件写出失败,请确定有磁盘权限,或请重试...";
inline constexpr char write_done[] = "文件写出完成 - ";
inline constexpr char output_suffix[] = "_OK.txt";
inline constexpr char write_done_end[] = "...";

// Choosing a file.
inline constexpr char only_txt_files[] = "错误-只支持txt文件";

}  // namespace texts

// Fatal errors: the error box's title and messages; the program ends after the box.
namespace texts {
inline constexpr char fatal_title[] = "错误";
inline constexpr char out_of_memory[] = "内存不足,程序退出";
inline constexpr char window_failed[] = "无法打开主窗口,程序退出";
}  // namespace texts
