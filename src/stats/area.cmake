ach_area(stats DEPS base progress lang pack)
