A small town, a brother and sister, and a festival full of little mysteries. Come and solve them with us in Quenmora!
ちいさな町の兄妹と、お祭りのなぞとき。クエンモラでいっしょに解いてみない？